#!/usr/bin/env bash
# Makes the bash completion and the manual page of quorvane-cli from the program's own help text, so both
# follow the commands and options as built.
# Usage: make_cli_docs.sh PATH/TO/quorvane-cli COMPLETION_OUT MANPAGE_OUT
set -euo pipefail
cli=$1
completion=$2
manpage=$3
# The usage lines "  quorvane-cli VERB ..." name the commands; "help" is a way to ask, not one of them.
usage=$("$cli" --help)
commands=$(sed -n 's/^  quorvane-cli \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' <<<"$usage" | grep -vx help | sort -u)
[ -n "$commands" ] || { echo "make_cli_docs: no commands in the help text of $cli" >&2; exit 1; }
version=$("$cli" --version)

# Per command: its options; the values an option takes where the usage lists them ("--format text|csv");
# the words its first argument takes where the help lists them (simulate's "Scenarios: a, b." or remote's
# "name FILE | folder DIR | run").
{
  echo "# bash completion for quorvane-cli (made from its help text at build time)"
  echo "_quorvane_cli() {"
  echo '  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} opts="" words="" values=""'
  echo '  if [ "$COMP_CWORD" -eq 1 ]; then'
  echo "    mapfile -t COMPREPLY < <(compgen -W \"$(echo $commands) help --help --version\" -- \"\$cur\")"
  echo '    return'
  echo '  fi'
  echo '  case ${COMP_WORDS[1]} in'
  for c in $commands; do
    help=$("$cli" help "$c")
    line=$(head -1 <<<"$help" | sed "s/^usage: quorvane-cli $c //")
    opts=$({ grep -oE '^ +(-[a-zA-Z](, --[a-z0-9-]+)?|--[a-z0-9-]+)' <<<"$help" || true; } | grep -oE -- '--[a-z0-9-]+|-[a-zA-Z]' | tr '\n' ' ')
    words=$(sed -n 's/.*Scenarios: \([a-z, ]*\)\..*/\1/p' <<<"$help" | tr -d ',')
    bare=$(sed 's/\[[^]]*\]//g' <<<"$line")
    if [ -z "$words" ] && grep -q ' | ' <<<"$bare"; then
      words=$(tr '|' '\n' <<<"$bare" | awk '{print $1}' | tr '\n' ' ')
    fi
    values=$({ grep -oE -- '--[a-z0-9-]+ [a-z]+(\|[a-z]+)+( |\]|$)' <<<"$line" || true; } | tr -d ']' |
      awk '{gsub(/\|/, " ", $2); printf " %s) values=\"%s\" ;;", $1, $2}')
    echo "    $c) opts=\"${opts% }\" words=\"$(echo $words)\"${values:+; case \$prev in$values esac} ;;"
  done
  echo "    help) mapfile -t COMPREPLY < <(compgen -W \"$(echo $commands)\" -- \"\$cur\"); return ;;"
  echo '  esac'
  echo '  if [ -n "$values" ]; then'
  echo '    mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")'
  echo '  elif [[ $cur == -* ]]; then'
  echo '    mapfile -t COMPREPLY < <(compgen -W "$opts" -- "$cur")'
  echo '  elif [ -n "$words" ] && [ "$COMP_CWORD" -eq 2 ]; then'
  echo '    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")'
  echo '  else'
  echo '    compopt -o filenames 2>/dev/null'
  echo '    mapfile -t COMPREPLY < <(compgen -f -- "$cur")'
  echo '  fi'
  echo '}'
  echo 'complete -F _quorvane_cli quorvane-cli'
} >"$completion"

# Help text as roff, line for line: backslashes doubled, a leading dot or quote kept from being a request.
roff() { sed 's/\\/\\e/g; s/^\([.'"'"']\)/\\\&\1/'; }
{
  echo ".TH QUORVANE-CLI 1 \"\" \"$version\" \"User Commands\""
  echo ".SH NAME"
  echo "quorvane-cli \\- decode USB Power Delivery captures of the CC lines"
  echo ".SH SYNOPSIS"
  echo ".nf"
  sed -n 's/^  \(quorvane-cli .*\)$/\1/p' <<<"$usage" | roff
  echo ".fi"
  echo ".SH DESCRIPTION"
  echo "The command-line front end of the Quorvane USB Power Delivery analyzer: it decodes the messages of"
  echo "record files (.plc) made by the probe, the window or \\fBsimulate\\fR, and of sigrok sessions (.sr) of the"
  echo "CC lines, reports power negotiations and statistics, exports, captures from the probe without a window"
  echo "and drives a running window. Each command's help follows; \\fBquorvane-cli\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR"
  echo "prints it."
  echo ".SH COMMANDS"
  for c in $commands; do
    echo ".SS $c"
    echo ".nf"
    "$cli" help "$c" | roff
    echo ".fi"
  done
  echo ".SH EXIT STATUS"
  echo "0 on success, 1 on a usage error, 2 on an input/output error, 4 when the input is not a record file or"
  echo "holds no capture, 5 when a record file was decoded only in part (memory limit). Errors are one line on"
  echo "standard error starting \\(lqquorvane-cli: \\(rq."
  echo ".SH FILES"
  echo "Record files (.plc) hold the probe's frames; sigrok sessions (.sr) of the CC lines are converted on"
  echo "opening (see \\fBimport\\fR)."
  echo ".SH SEE ALSO"
  echo "\\fBquorvane\\fR(1)"
} >"$manpage"
