#!/bin/sh
# Example alarm script for korvelin: prints one line per event.
#
# korvelin runs it through the shell for every event with 21 arguments:
#   1      the event: Alive, Warning, Dead, Timer, Bit0 to Bit7 (an input
#          changed; the digit is the input's Order), MaxTempError, MaxTempOk,
#          MinTempError or MinTempOk
#   2      the pinger's IPv4 address
#   3, 4   its Address and Description texts
#   5-20   for the eight inputs in Order: 1 when the input has its normal
#          value (else 0), then the text of its state
#   21     the temperature, one decimal
#
# The line goes to standard output (shown by korvelin_fg, discarded by
# korvelin) and, when KORVELIN_ALARM_LOG names a file, is appended there too.
# The daemon waits for the script: keep it short.

if [ $# -ne 21 ]; then
    echo "usage: $0 EVENT IP ADDRESS DESCRIPTION (NORMAL STATE) x8 TEMPERATURE" >&2
    exit 2
fi

event=$1 ip=$2 address=$3 description=$4
shift 4
inputs=""
for position in 0 1 2 3 4 5 6 7; do
    inputs="$inputs $position:$2($1)"
    shift 2
done
temperature=$1

line="$(date '+%Y-%m-%d %H:%M:%S') $event $ip \"$address\" \"$description\" inputs:$inputs temperature $temperature"
printf '%s\n' "$line"
if [ -n "${KORVELIN_ALARM_LOG:-}" ]; then
    printf '%s\n' "$line" >> "$KORVELIN_ALARM_LOG"
fi
