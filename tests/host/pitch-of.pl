#!/usr/bin/env perl
# Prints the fundamental frequency of the loudest stretch of a 16-bit PCM WAV file (first channel)
# and that stretch's peak level: the period is the shortest lag at which the autocorrelation nearly
# reaches its highest value (so an octave error shows), refined between samples by a parabola.
#   pitch-of.pl FILE.wav   ->   "FREQUENCY_HZ PEAK"
use strict;
use warnings;

my $path = shift or die "usage: pitch-of.pl FILE.wav\n";
open my $in, '<:raw', $path or die "cannot read $path: $!\n";
local $/;
my $bytes = <$in>;
close $in;
die "$path is not a WAV file\n" unless substr($bytes, 0, 4) eq 'RIFF' && substr($bytes, 8, 4) eq 'WAVE';

my ($channels, $rate, $bits, $data);
for (my $at = 12; $at + 8 <= length $bytes;) {
    my ($id, $size) = unpack 'A4 V', substr($bytes, $at, 8);
    my $body = substr($bytes, $at + 8, $size);
    if ($id eq 'fmt') {
        (undef, $channels, $rate, undef, undef, $bits) = unpack 'v v V V v v', $body;
    } elsif ($id eq 'data') {
        $data = $body;
    }
    $at += 8 + $size + ($size & 1);
}
die "$path: no 16-bit PCM data\n" unless defined $data && defined $bits && $bits == 16;

my @all = unpack 's<*', $data;
my @x = map { $all[$_ * $channels] / 32768 } 0 .. int(@all / $channels) - 1;
my $peak = 0;
for (@x) { $peak = abs $_ if abs $_ > $peak }
die "$path is silent\n" if $peak < 1e-3;

# The loudest 8192-sample stretch, past the note's first 100 ms.
my $window = 8192;
die "$path is too short\n" if @x < 2 * $window;
my ($best, $bestEnergy) = (0, -1);
for (my $start = 0; $start + $window <= @x; $start += 1024) {
    my $e = 0;
    $e += $x[$_] ** 2 for $start .. $start + $window - 1;
    ($best, $bestEnergy) = ($start, $e) if $e > $bestEnergy;
}
my @s = @x[$best .. $best + $window - 1];

my $minLag = int($rate / 2500);
my $maxLag = int($rate / 30);
my @r;
for my $lag ($minLag - 1 .. $maxLag + 1) {
    my $sum = 0;
    $sum += $s[$_] * $s[$_ + $lag] for 0 .. $window - $maxLag - 2;
    $r[$lag] = $sum;
}
my $top = 0;
for my $lag ($minLag .. $maxLag) { $top = $r[$lag] if $r[$lag] > $top }
my $period;
for my $lag ($minLag .. $maxLag) {
    next unless $r[$lag] >= 0.9 * $top && $r[$lag] >= $r[$lag - 1] && $r[$lag] >= $r[$lag + 1];
    my ($a, $b, $c) = @r[$lag - 1, $lag, $lag + 1];
    my $d = $a - 2 * $b + $c;
    $period = $lag + ($d != 0 ? 0.5 * ($a - $c) / $d : 0);
    last;
}
die "$path: no pitch found\n" unless defined $period;
printf "%.2f %.3f\n", $rate / $period, $peak;
