#!/usr/bin/env perl
# Prints the fundamental frequency of the sounding part of a 16-bit PCM WAV file (first channel)
# and the file's peak level. In each stretch looked at, the period is the shortest lag at which the
# autocorrelation nearly reaches its highest value (so an octave error shows), refined between
# samples by a parabola.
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

# Up to nine stretches of 4096 samples spread over the notes; the median of their pitches, so that
# a stretch spoilt by a dropout in the recording (a JACK server under load skips a cycle now and
# then) does not decide.
my $window = 4096;
die "$path is too short\n" if @x < 2 * $window;
my @energy;
for (my $start = 0; $start + $window <= @x; $start += $window) {
    my $e = 0;
    $e += $x[$_] ** 2 for $start .. $start + $window - 1;
    push @energy, [$start, $e];
}
my $loudest = 0;
for (@energy) { $loudest = $_->[1] if $_->[1] > $loudest }
# Each note's first stretches are left out: while the filter envelope sweeps the cutoff, the
# filter's changing phase bends the frequency heard; so is a note's last stretch, where it ends.
my (@loud, @run);
for my $stretch (@energy, [-1, 0]) {
    if ($stretch->[1] >= 0.25 * $loudest) {    # half the loudest level: a quarter of its energy
        push @run, $stretch;
        next;
    }
    push @loud, @run[3 .. $#run - 1] if @run > 4;
    @run = ();
}
die "$path: no steady note found\n" unless @loud;
my $step = @loud > 9 ? @loud / 9 : 1;
my @picked = map { $loud[int($_ * $step)] } 0 .. (@loud > 9 ? 8 : $#loud);

my $minLag = int($rate / 2500);
my $maxLag = int($rate / 50);
my @pitches;
for my $stretch (@picked) {
    my @s = @x[$stretch->[0] .. $stretch->[0] + $window - 1];
    my @r;
    for my $lag ($minLag - 1 .. $maxLag + 1) {
        my $sum = 0;
        $sum += $s[$_] * $s[$_ + $lag] for 0 .. $window - $maxLag - 2;
        $r[$lag] = $sum;
    }
    my $top = 0;
    for my $lag ($minLag .. $maxLag) { $top = $r[$lag] if $r[$lag] > $top }
    for my $lag ($minLag .. $maxLag) {
        next unless $r[$lag] >= 0.9 * $top && $r[$lag] >= $r[$lag - 1] && $r[$lag] >= $r[$lag + 1];
        # The peak at the furthest whole number of periods within reach gives the period that many
        # times more finely.
        my $periods = int(($maxLag - 2) / $lag);
        my $far = $lag * $periods;
        for my $l ($lag * $periods - $periods .. $lag * $periods + $periods) {
            $far = $l if $l >= $minLag && $l <= $maxLag && $r[$l] > $r[$far];
        }
        my ($a, $b, $c) = @r[$far - 1, $far, $far + 1];
        my $d = $a - 2 * $b + $c;
        push @pitches, $rate * $periods / ($far + ($d != 0 ? 0.5 * ($a - $c) / $d : 0));
        last;
    }
}
die "$path: no pitch found\n" unless @pitches;
@pitches = sort { $a <=> $b } @pitches;
printf "%.2f %.3f\n", $pitches[int(@pitches / 2)], $peak;
