<!DOCTYPE html>
<html lang="en">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=<TMPL_VAR HTMLESCAPE(Html_encoding)>">
<meta http-equiv="refresh" content="<TMPL_VAR update_period>">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Pingers: status</title>
<style>
:root {
  --bg: #f4f5f7; --fg: #1d2228; --muted: #6b7480; --card: #ffffff; --line: #d9dde3;
  --ok: #1f7a3a; --ok-bg: #dcf3e3; --warn: #8a5a00; --warn-bg: #fff0c2;
  --bad: #ffffff; --bad-bg: #c62828; --off: #6b7480; --off-bg: #e9ecef;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #111418; --fg: #e8ebef; --muted: #98a2ae; --card: #1a1f25; --line: #2c333c;
    --ok: #8be0a4; --ok-bg: #163b23; --warn: #ffd36b; --warn-bg: #4a3a0c;
    --bad: #ffffff; --bad-bg: #b3261e; --off: #98a2ae; --off-bg: #262c33;
  }
}
* { box-sizing: border-box; }
body {
  margin: 0; padding: 1rem; background: var(--bg); color: var(--fg);
  font: 15px/1.35 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif;
}
header { display: flex; flex-wrap: wrap; align-items: baseline; gap: .25rem 1.5rem; margin-bottom: .75rem; }
h1 { font-size: 1.4rem; margin: 0; }
.summary, .legend { color: var(--muted); font-size: .9rem; }
.legend span { margin-right: .5rem; }
table { width: 100%; border-collapse: collapse; background: var(--card); }
th, td { padding: .45rem .55rem; border-bottom: 1px solid var(--line); text-align: left; vertical-align: top; }
th { font-size: .8rem; text-transform: uppercase; letter-spacing: .03em; color: var(--muted); white-space: nowrap; }
td.num, td.time, td.temp { white-space: nowrap; font-variant-numeric: tabular-nums; }
.descr { color: var(--muted); }
.status { font-weight: 700; white-space: nowrap; }
.badge { display: inline-block; padding: .1rem .55rem; border-radius: 1rem; }
.status-Live .badge { color: var(--ok); background: var(--ok-bg); }
.status-Warning .badge { color: var(--warn); background: var(--warn-bg); }
.status-Dead .badge { color: var(--bad); background: var(--bad-bg); }
tr.status-Dead td { background: color-mix(in srgb, var(--bad-bg) 7%, transparent); }
tr.status-Warning td { background: color-mix(in srgb, var(--warn-bg) 35%, transparent); }
.TemperatureStateOk { color: var(--ok); }
.TemperatureStateError { color: var(--bad); background: var(--bad-bg); font-weight: 700; }
.temperature_disabled { color: var(--off); }
.TemperatureStateOk::after { content: " ok"; font-size: .8em; }
.TemperatureStateError::after { content: " out of range"; font-size: .8em; }
.temperature_disabled::after { content: " off"; font-size: .8em; }
.inputs { display: flex; flex-wrap: wrap; gap: .3rem; }
.in { display: inline-block; padding: .1rem .45rem; border-radius: .3rem; font-size: .85rem; white-space: nowrap; }
.in-1 { color: var(--ok); background: var(--ok-bg); }
.in-0 { color: var(--bad); background: var(--bad-bg); font-weight: 700; }
.in-_disabled { color: var(--off); background: var(--off-bg); }
/* A dead pinger's values are old news: shown, but muted. */
tr.status-Dead .in-1 { color: var(--off); background: var(--off-bg); }
tr.status-Dead td.temp span { color: var(--off); background: none; font-weight: 400; }
tr.status-Dead td.temp span::after { content: none; }
.empty { padding: 2rem; text-align: center; color: var(--muted); background: var(--card); }
.text1 { margin: .3rem 0; color: var(--muted); font-size: .8rem; }

/* Wall screens: larger type. */
@media (min-width: 1800px) {
  body { font-size: 1.05vw; padding: 1.5vw; }
  h1 { font-size: 1.8vw; }
}

/* Phones: one card per pinger, each value under its label. */
@media (max-width: 760px) {
  body { padding: .5rem; font-size: 15px; }
  table, tbody, tr, td { display: block; width: 100%; }
  thead { display: none; }
  table { background: none; }
  tr { background: var(--card); margin-bottom: .75rem; border-radius: .5rem; border: 1px solid var(--line); overflow: hidden; }
  td { border: none; display: flex; gap: .75rem; padding: .3rem .7rem; }
  td::before { content: attr(data-label); flex: 0 0 7.5rem; color: var(--muted); font-size: .8rem; font-weight: 400; }
  td.name { font-size: 1.1rem; font-weight: 700; }
}
</style>
</head>
<body>
<header>
<h1>Pingers</h1>
<div class="summary"><TMPL_VAR pingers_num> configured, page renewed every <TMPL_VAR update_period> s</div>
<div class="legend"><span class="in in-1">normal</span><span class="in in-0">alarm</span><span class="in in-_disabled">disabled</span></div>
</header>
<TMPL_UNLESS PING_INFO><div class="empty">No pinger is configured.</div></TMPL_UNLESS>
<TMPL_IF PING_INFO>
<table>
<thead><tr>
<th>#</th><th>Name</th><th>IP</th><th>Place</th><th>Description</th><th>Status</th>
<th>Last update</th><th>Avg. interval, s</th><th>Temp., &deg;C</th><th>Inputs</th>
</tr></thead>
<tbody>
<TMPL_LOOP PING_INFO>
<tr class="pinger status-<TMPL_VAR PingerStatus>">
<td class="num" data-label="#"><TMPL_VAR PingNumber></td>
<td class="name" data-label="Name"><TMPL_VAR HTMLESCAPE(Name)></td>
<td class="num" data-label="IP" title="datagram format <TMPL_VAR Version>"><TMPL_VAR IP></td>
<td data-label="Place"><TMPL_VAR HTMLESCAPE(Address)></td>
<td class="descr" data-label="Description"><TMPL_VAR HTMLESCAPE(Descr)></td>
<td class="status" data-label="Status"><span class="badge"><TMPL_VAR PingerStatus></span></td>
<td class="time" data-label="Last update"><TMPL_VAR LastUpdateTime></td>
<td class="time" data-label="Avg. interval, s"><TMPL_VAR AvrgUpdateTime></td>
<td class="temp" data-label="Temp., &deg;C"><span class="<TMPL_VAR TemperatureState>"><TMPL_VAR Temperature></span></td>
<td data-label="Inputs"><div class="inputs">
<span class="in in-<TMPL_VAR Bit0State>"><TMPL_VAR HTMLESCAPE(Bit0)></span>
<span class="in in-<TMPL_VAR Bit1State>"><TMPL_VAR HTMLESCAPE(Bit1)></span>
<span class="in in-<TMPL_VAR Bit2State>"><TMPL_VAR HTMLESCAPE(Bit2)></span>
<span class="in in-<TMPL_VAR Bit3State>"><TMPL_VAR HTMLESCAPE(Bit3)></span>
<span class="in in-<TMPL_VAR Bit4State>"><TMPL_VAR HTMLESCAPE(Bit4)></span>
<span class="in in-<TMPL_VAR Bit5State>"><TMPL_VAR HTMLESCAPE(Bit5)></span>
<span class="in in-<TMPL_VAR Bit6State>"><TMPL_VAR HTMLESCAPE(Bit6)></span>
<span class="in in-<TMPL_VAR Bit7State>"><TMPL_VAR HTMLESCAPE(Bit7)></span>
</div></td>
</tr>
</TMPL_LOOP>
</tbody>
</table>
</TMPL_IF>
