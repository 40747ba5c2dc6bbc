# The e2e harness's screen reader (lib.sh starts one per tmux server):
#
#   perl screen_reader.pl SOCKET CONFIG
#
# It answers, one request a line on standard input, what the panes of the
# tmux server on SOCKET show. The harness reads the screen at every poll;
# through it, a read costs one tmux client started by a small process, and
# neither a shell's subshell nor a parser started each time. A request is
# fields separated by \x1f, TARGET the name of a session:
#
#   lines TARGET [FLAGS]         the pane's lines (capture-pane -p FLAGS)
#   row TARGET N                 line N (1-based) of the pane, or ""
#   find TARGET TEXT             status 0 when some line contains TEXT
#   runs TARGET                  the runs of equal attributes, one a line
#                                "ROW|COL|FG|BG|BLINK|TEXT" (FG, BG: 0-15 or
#                                d for the terminal default; reverse applied)
#   highlighted TARGET           the runs in highlight colours (black on
#                                light grey, steady), as "ROW COL TEXT"
#                                without trailing blanks
#   status TARGET ROW            the runs of ROW in status colours (light
#                                grey background, blinking) as one line
#                                "COL|TEXT": the first one's column, and
#                                their texts joined
#   quit                         the reader ends
#
# The answer is a line "STATUS COUNT" and COUNT lines; STATUS is 0, or 1
# when the question's answer is no or tmux could not capture the pane.
use strict;
use warnings;

my ($socket, $config) = @ARGV;
binmode STDIN, ':utf8';
binmode STDOUT, ':utf8';
$| = 1;

# capture(FLAGS, TARGET): the lines of the pane of session TARGET (named
# exactly: no other session's window may match), or undef when tmux fails.
sub capture {
    my ($flags, $target) = @_;
    die "target '$target'\n" unless $target =~ /^[A-Za-z0-9_.-]+$/;
    my @flags = grep { $_ ne '' } split / /, $flags;
    die "flags '$flags'\n" if grep { !/^-[eJ]$/ } @flags;
    open(my $tmux, '-|', 'tmux', '-L', $socket, '-f', $config, 'capture-pane', '-p', @flags, '-t', "=$target:")
        or return undef;
    binmode $tmux, ':utf8';
    my @lines = <$tmux>;
    chomp @lines;
    close $tmux or return undef;
    return \@lines;
}

my @basic = (0, 4, 2, 6, 1, 5, 3, 7);    # ANSI -> PC colour number
sub pc { my $a = shift; return $basic[$a % 8] + ($a >= 8 ? 8 : 0); }

# runs(LINES): [ROW, COL, "FG|BG|BLINK", TEXT] of rows 1 to 25.
sub runs {
    my ($lines) = @_;
    my @all;
    for my $row (1 .. 25) {
        last if $row > @$lines;
        my $line = $lines->[$row - 1];
        my ($fg, $bg, $blink, $rev) = ('d', 'd', 0, 0);
        my @runs;
        my $col = 1;
        my $put = sub {
            my $text = shift;
            return if $text eq '';
            my ($f, $b) = $rev ? ($bg, $fg) : ($fg, $bg);
            if ($rev) { $f = 0 if $f eq 'd'; $b = 7 if $b eq 'd'; }
            my $key = "$f|$b|" . ($blink ? 1 : 0);
            if (@runs && $runs[-1][2] eq $key && $runs[-1][1] + length($runs[-1][3]) == $col) {
                $runs[-1][3] .= $text;
            } else {
                push @runs, [$row, $col, $key, $text];
            }
            $col += length $text;
        };
        my $pos = 0;
        while ($line =~ /\e\[([0-9;:]*)m|\e\[[0-9;?]*[A-Za-z]|\e[()][0-9A-Za-z]|\e./g) {
            $put->(substr($line, $pos, $-[0] - $pos));
            $pos = $+[0];
            next unless defined $1;
            my @codes = $1 eq '' ? (0) : map { $_ eq '' ? 0 : $_ + 0 } split /[;:]/, $1, -1;
            for (my $i = 0; $i < @codes; $i++) {
                my $c = $codes[$i];
                if ($c == 0) { ($fg, $bg, $blink, $rev) = ('d', 'd', 0, 0); }
                elsif ($c == 5 || $c == 6) { $blink = 1; }
                elsif ($c == 25) { $blink = 0; }
                elsif ($c == 7) { $rev = 1; }
                elsif ($c == 27) { $rev = 0; }
                elsif ($c >= 30 && $c <= 37) { $fg = pc($c - 30); }
                elsif ($c >= 90 && $c <= 97) { $fg = pc($c - 90 + 8); }
                elsif ($c == 39) { $fg = 'd'; }
                elsif ($c >= 40 && $c <= 47) { $bg = pc($c - 40); }
                elsif ($c >= 100 && $c <= 107) { $bg = pc($c - 100 + 8); }
                elsif ($c == 49) { $bg = 'd'; }
                elsif (($c == 38 || $c == 48) && $i + 1 < @codes) {
                    if ($codes[$i + 1] == 5 && $i + 2 < @codes) {
                        my $n = $codes[$i + 2];
                        my $v = $n < 16 ? pc($n) : "x$n";
                        if ($c == 38) { $fg = $v; } else { $bg = $v; }
                        $i += 2;
                    } elsif ($codes[$i + 1] == 2) {
                        $i += 4;
                    }
                }
            }
        }
        $put->(substr($line, $pos));
        push @all, @runs;
    }
    return @all;
}

sub answer {
    my ($status, @lines) = @_;
    print "$status " . scalar(@lines) . "\n", map { "$_\n" } @lines;
}

while (my $request = <STDIN>) {
    chomp $request;
    my ($op, $target, @args) = split /\x1f/, $request, -1;
    $op //= '';
    last if $op eq 'quit';
    my $flags = $op eq 'lines' ? ($args[0] // '') : $op =~ /^(runs|highlighted|status)$/ ? '-e' : '';
    my $lines = capture($flags, $target // '');
    if (!defined $lines) {
        answer(1);
    } elsif ($op eq 'lines') {
        answer(0, @$lines);
    } elsif ($op eq 'row') {
        answer(0, $args[0] >= 1 ? $lines->[$args[0] - 1] // '' : '');
    } elsif ($op eq 'find') {
        answer((grep { index($_, $args[0]) >= 0 } @$lines) ? 0 : 1);
    } elsif ($op eq 'runs') {
        answer(0, map { "$_->[0]|$_->[1]|$_->[2]|$_->[3]" } runs($lines));
    } elsif ($op eq 'highlighted') {
        my @out;
        for (runs($lines)) {
            my ($row, $col, $key, $text) = @$_;
            next unless $key eq '0|7|0';
            $text =~ s/ +$//;
            push @out, "$row $col $text" if $text ne '';
        }
        answer(0, @out);
    } elsif ($op eq 'status') {
        my ($col, $text) = ('', '');
        for (runs($lines)) {
            next unless $_->[0] == $args[0] && $_->[2] =~ /\|7\|1$/;
            $col = $_->[1] if $col eq '';
            $text .= $_->[3];
        }
        answer(0, "$col|$text");
    } else {
        die "unknown request '$op'\n";
    }
}

