# Installed setuid or setgid, both programs refuse to start with one line,
# before they read any file: `--simulate=/etc/shadow` shows nothing of it.
# Needs root (to give the copies another owner) and a file system that honours
# the setuid bit; otherwise the check is skipped.
source "$(dirname "$0")/lib.sh" "$@"

if [ "$(id -u)" != 0 ]; then
    echo "SKIP [$E2E_NAME] not root: cannot make a program setuid to another user"
    exit 0
fi
if findmnt -no OPTIONS -T "$WORK" | grep -qw nosuid; then
    echo "SKIP [$E2E_NAME] $WORK is on a nosuid file system"
    exit 0
fi

mkdir -p "$WORK/bin"
chmod 755 "$WORK" "$WORK/bin"
for bit in u+s g+s; do
    for program in morvale morvale-sim; do
        copy="$WORK/bin/$program"
        cp "$([ $program = morvale ] && echo "$MORVALE" || echo "$MORVALE_SIM")" "$copy"
        chown nobody:nogroup "$copy"
        chmod 755 "$copy"
        chmod "$bit" "$copy"
        if [ $program = morvale ]; then
            args=(--simulate=/etc/shadow)
        else
            args=(show /etc/shadow)
        fi
        out=$("$copy" "${args[@]}" 2>&1 </dev/null)
        status=$?
        # In the sanitized suite LeakSanitizer cannot look into a process whose
        # effective ids differ and says so, whatever it is told: its lines are not the program's.
        out=$(grep -v '^==[0-9]*==' <<<"$out")
        expect_eq "$status" 1 "$program $bit: exit status"
        [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "$program $bit: more than one line: $out"
        case "$out" in
            "$program: refusing to run setuid or setgid"*) pass "$program $bit refuses: $out" ;;
            *) fail "$program $bit: '$out'" ;;
        esac
        grep -q root <<<"$out" && fail "$program $bit shows the file's contents"
        rm -f "$copy"
    done
done

echo "PASS [$E2E_NAME] ($E2E_CHECKS checks)"
