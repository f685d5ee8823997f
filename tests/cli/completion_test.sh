#!/usr/bin/env bash
# The bash completion of orvane-harvest, as bash calls it: each row is the
# words on the command line (the last one being completed) and the
# completions expected, against the build tree's program.
# Usage: completion_test.sh COMPLETION_FILE BIN_DIR
set -u
# shellcheck source=/dev/null
source "$1"
program=$2/orvane-harvest
failures=0

check() {
  local expected=$1
  shift
  COMP_WORDS=(orvane-harvest "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _orvane_harvest "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got=
  ((${#COMPREPLY[@]} == 0)) || got=$(printf '%s|' "${COMPREPLY[@]}")
  if [[ $got != "$expected" ]]; then
    echo "FAIL: orvane-harvest $*: got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

check '--encoding|' --enc
check '--resume|--restart|--replace|--reuse-days|' --re
check '--compare-with|--compare|' --comp
check 'utf-8|' -o x.csv --encoding u
check 'utf-8|' --encoding = u
check 'auto|lines|json|' --progress ''
check 'xlsx|' --format x
check '東京都|' --prefectures 東
check '13,大阪府|13,大分県|' --prefectures 13,大
check 'all|' --prefectures al
check '神奈川県|' --city-mode 神
check '（一般）建築工事業|' --categories （一般）建築
check '建築工事業|' --categories 建築
check '2,とび・土工工事業|' --categories 2,と
check '千代田区|' --city-mode 13 --cities 千代田
check '港区,千代田区|' --city-mode 東京都 --all --cities 港区,千代
check '' --cities 千代田
check '' --hours 2
check '' --prefectures 存在しない

if ((failures > 0)); then
  echo "$failures completion checks failed"
  exit 1
fi
echo "completion checks passed"
