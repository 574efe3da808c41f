#!/usr/bin/env bash
# Runs a GoogleTest program built for Windows under Wine and judges it by GoogleTest's XML report, never
# by Wine's exit status, which is not reliable after a crash. Prints GoogleTest's own output, the counts
# from the report and how long the run took; fails unless the report exists, names at least one test
# and shows no failure.
#   run_unit_tests.sh PROGRAM.exe REPORT.xml [GoogleTest arguments]
# WINEPREFIX names the Wine prefix (the build folder keeps one); it is made on first use. Console
# programs need no display, so none is started.
set -euo pipefail
program=$(realpath "$1")
report=$(realpath -m "$2")
shift 2

export WINEPREFIX=${WINEPREFIX:?WINEPREFIX names the Wine prefix to run in}
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask on a display.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  start=$(date +%s)
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no Wine prefix in $WINEPREFIX" >&2; exit 1; }
  echo "Wine prefix made in $(($(date +%s) - start)) s: $WINEPREFIX"
fi

# Whatever way this ends (a failure, or CTest's timeout ending the script), the prefix's processes end
# with it: wineserver leaves its parent and would outlive the test otherwise.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

mkdir -p "$(dirname "$report")"
rm -f "$report"
start=$(date +%s)
# Wine shows the build machine's / as drive Z:.
wine "$program" "--gtest_output=xml:Z:$report" "$@" || true
wineserver -w
echo "Wine run of $(basename "$program"): $(($(date +%s) - start)) s"

if [ ! -s "$report" ]; then
  echo "no GoogleTest report at $report: the program did not finish" >&2
  exit 1
fi
python3 - "$report" <<'PY'
import sys
import xml.etree.ElementTree as ET

suites = ET.parse(sys.argv[1]).getroot()
cases = suites.findall(".//testcase")
failed = [f"{case.get('classname')}.{case.get('name')}" for case in cases if case.find("failure") is not None]
skipped = [case for case in cases if case.get("result") == "skipped" or case.find("skipped") is not None]
run = [case for case in cases if case.get("status") == "run"]
passed = len(run) - len(failed) - len(skipped)
print(f"under Wine: {passed} passed, {len(failed)} failed, {len(skipped)} skipped, "
      f"{len(cases) - len(run)} not run, of {len(cases)}")
for name in failed:
    print(f"  failed: {name}")
errors = int(suites.get("errors", "0"))
sys.exit(0 if cases and run and not failed and errors == 0 else 1)
PY
