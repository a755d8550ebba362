<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="<TMPL_VAR HTMLESCAPE(Html_encoding)>">
<meta http-equiv="refresh" content="<TMPL_VAR update_period>">
<title>Pingers needing attention</title>
<style>
body { margin: 0; padding: 2vw; background: #111; color: #eee; font: 2.5vw/1.3 sans-serif; }
.pinger { margin: 0 0 1vw; padding: 1vw 2vw; border-radius: 1vw; }
.Warning { background: #8a5a00; }
.Dead { background: #b3261e; }
.when { float: right; }
.text1 { color: #888; font-size: 1vw; text-align: center; }
</style>
</head>
<body>
<p>Not live, of <TMPL_VAR pingers_num> pingers:</p>
<TMPL_LOOP PING_INFO><TMPL_UNLESS IN_SET(PingerStatus, 'Live')><div class="pinger <TMPL_VAR PingerStatus>">
<TMPL_VAR HTMLESCAPE(Name)>, <TMPL_VAR HTMLESCAPE(Address)>: <TMPL_VAR PingerStatus>
<span class="when"><TMPL_IF IN_SET(LastUpdateTime, '---')>never heard<TMPL_ELSE>last heard <TMPL_VAR LastUpdateTime></TMPL_IF></span>
</div>
</TMPL_UNLESS></TMPL_LOOP>
