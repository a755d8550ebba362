#!/bin/bash
# overload_scenario.sh: korvelin_fg under a datagram flood it cannot keep up with.
# Run by hand, as root:
#
#   overload_scenario.sh KORVELIN_FG KORVELIN_SENDER [SECONDS] [OUTPUT_DIR]
#
# In a network namespace of its own: one pinger (127.0.0.2) sends a datagram
# about every millisecond with all eight inputs changing each time, so every
# datagram it gets applied runs eight alarm scripts; a second pinger
# (127.0.0.3) sends twice a second, its inputs never changing. Ping_warning_timeout
# 3, Ping_timeout 6. After SECONDS (default 60) both stop; the run ends once no
# script has run for 30 s. The alarm script logs each call with the time
# (/proc/uptime) to OUTPUT_DIR/events.log (default: a new temporary directory).
# Reported: datagrams sent and applied, the time from the stop to the last
# script call, the daemon's resident memory (peak and at the end) and the quiet
# pinger's Alive -> Warning -> Dead cycles, before and after the stop.
set -euo pipefail

if [ -z "${OVERLOAD_SCENARIO_NETNS:-}" ]; then
    exec unshare -n env OVERLOAD_SCENARIO_NETNS=1 "$0" "$@"
fi
ip link set lo up

fg=$(realpath "$1")
sender=$(realpath "$2")
seconds=${3:-60}
dir=${4:-$(mktemp -d /tmp/overload.XXXXXX)}
mkdir -p "$dir"
cd "$dir"
rm -f events.log

cat > alarm.sh <<SCRIPT
#!/bin/sh
read up rest < /proc/uptime
echo "\$up \$1 \$2" >> '$dir/events.log'
SCRIPT
chmod 755 alarm.sh
echo '<TMPL_LOOP PING_INFO><TMPL_VAR PingerStatus> </TMPL_LOOP>' > page.tpl

bits=""
for n in 0 1 2 3 4 5 6 7; do
    bits+="  <Bit$n in$n>
    Order $n
    name_bad bad$n
    name_norm ok$n
  </Bit$n>
"
done
{
    echo "Script_name $dir/alarm.sh"
    echo "Tpl_file_name page.tpl"
    echo "Output_file_name page.html"
    echo "Ping_warning_timeout 3"
    echo "Ping_timeout 6"
    echo "Update_web_page_period 5"
    echo "Html_encoding utf-8"
    for ip in 127.0.0.2 127.0.0.3; do
        printf '<Pinger %s>\n  name p%s\n  Address somewhere\n  Description something\n  n 0\n%s</Pinger>\n' \
            "$ip" "${ip##*.}" "$bits"
    done
} > korvelin.conf

uptime_now() { read -r up _ < /proc/uptime; echo "$up"; }
udp_counter() {  # a field of the Udp: lines of /proc/net/snmp
    awk -v name="$1" '/^Udp:/ { if (!h) { for (i = 1; i <= NF; i++) if ($i == name) f = i; h = 1 } else print $f }' /proc/net/snmp
}

"$fg" korvelin.conf > daemon.out 2>&1 &
daemon=$!
for _ in $(seq 100); do
    grep -q ':0FA0 ' /proc/net/udp && [ -e page.html ] && break
    sleep 0.1
done

"$sender" -s 127.0.0.2 -i 0,255 -c 0 -t 1 > flood.out &
flood=$!
"$sender" -s 127.0.0.3 -i 0 -c 0 -t 500 > quiet.out &
quiet=$!
start=$(uptime_now)

memory() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$daemon/status"; }
peak=0
while :; do
    now=$(uptime_now)
    awk -v n="$now" -v s="$start" -v d="$seconds" 'BEGIN { exit !(n - s >= d) }' && break
    sleep 1
done
kill "$flood" "$quiet"
wait "$flood" "$quiet" 2>/dev/null || true
stop=$(uptime_now)
sent_flood=$(wc -l < flood.out)
sent_quiet=$(wc -l < quiet.out)
echo "senders stopped after $(awk -v a="$stop" -v b="$start" 'BEGIN { printf "%.1f", a - b }') s"

# Until no script has run for 30 s (or an hour has passed).
last_size=-1
quiet_since=$(uptime_now)
while :; do
    size=$(stat -c %s events.log 2>/dev/null || echo 0)
    now=$(uptime_now)
    if [ "$size" != "$last_size" ]; then
        last_size=$size
        quiet_since=$now
    fi
    hwm=$(memory VmHWM)
    awk -v n="$now" -v q="$quiet_since" -v s="$stop" 'BEGIN { exit !(n - q >= 30 || n - s >= 3600) }' && break
    sleep 1
done
rss_end=$(memory VmRSS)
hwm=$(memory VmHWM)
read_by_daemon=$(udp_counter InDatagrams)
kernel_drops=$(udp_counter RcvbufErrors)
kill -TERM "$daemon"
wait "$daemon" || true

echo "sent: flood $sent_flood, quiet $sent_quiet; read by the daemon $read_by_daemon, dropped by the socket's queue $kernel_drops"
awk -v stop="$stop" -v start="$start" '
    { t = $1; event = $2; ip = $3; last = t }
    ip == "127.0.0.2" && event ~ /^Bit/ { bits++ }
    ip == "127.0.0.2" && event ~ /^Bit/ && t > stop { late_bits++; last_bit = t }
    ip == "127.0.0.3" {
        after = t > stop
        if (event == "Dead") { dead[after]++; was_dead = 1 }
        if (event == "Warning") warning[after]++
        if (event == "Alive" && was_dead) { revived[after]++; was_dead = 0 }
    }
    END {
        printf "flood datagrams applied: about %d (Bit scripts %d / 8)\n", bits / 8, bits
        printf "Bit scripts after the stop: %d, the last %.1f s after it\n", late_bits, late_bits ? last_bit - stop : 0
        printf "last script call: %.1f s after the stop\n", last - stop
        printf "quiet pinger before the stop: %d Warning, %d Dead, %d revived after Dead\n", warning[0], dead[0], revived[0]
        printf "quiet pinger after the stop: %d Warning, %d Dead, %d revived after Dead\n", warning[1], dead[1], revived[1]
    }' events.log
echo "daemon resident memory: peak $hwm kB, at the end $rss_end kB"
echo "events: $dir/events.log"
