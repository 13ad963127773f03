#!/usr/bin/env perl
# Corrects the LV2 description that JUCE 7.0.5 writes into Brelvanix.lv2 when the bundle is built
# (manifest.ttl, dsp.ttl, ui.ttl), so that it validates against the LV2 schemas and hosts show the
# instrument as it is:
#   - lv2:portProperty belongs to ports; JUCE puts it on the lv2:Parameter entries of the choice and
#     switch parameters. Dropped there (the ports keep theirs).
#   - The named values of a choice parameter are written normalised (0, 0.25 ... 1) although its
#     range is in index units (0 to 4): a host's menu then shows the wrong names. Rewritten as the
#     indices 0, 1, 2 ...
#   - The plug-in becomes a doap:Project as well, the class doap:maintainer and doap:release belong
#     to; the maintainer gets a homepage and a mail address instead of the empty <> that resolves to
#     the file itself, and the plug-in its homepage.
#   - ui:noUserResize is a feature, not extension data; opts:interface is extension data, not a
#     feature.
#   - The manifest announces one nameless preset that selects program 0 through a property no schema
#     defines. The instrument's presets live in its own library and it has no host programs, so the
#     entry goes.
# Every correction must find what it corrects: if a later JUCE writes something else, the build
# stops here and this script is brought up to date, instead of silently shipping a description that
# no longer gets corrected.
#
#   fix-lv2-bundle.pl BUNDLE_DIR PLUGIN_URI HOMEPAGE MAINTAINER_SITE MAINTAINER_MAIL
use strict;
use warnings;

die "usage: $0 BUNDLE_DIR PLUGIN_URI HOMEPAGE MAINTAINER_SITE MAINTAINER_MAIL\n" unless @ARGV == 5;
my ($bundle, $uri, $homepage, $site, $mail) = @ARGV;

sub slurp {
    my ($path) = @_;
    open my $in, '<', $path or die "fix-lv2-bundle: cannot read $path: $!\n";
    local $/;
    my $text = <$in>;
    close $in;
    return $text;
}

sub spew {
    my ($path, $text) = @_;
    open my $out, '>', "$path.tmp" or die "fix-lv2-bundle: cannot write $path.tmp: $!\n";
    print $out $text;
    close $out or die "fix-lv2-bundle: cannot write $path.tmp: $!\n";
    rename "$path.tmp", $path or die "fix-lv2-bundle: cannot replace $path: $!\n";
}

sub expect {
    my ($count, $what) = @_;
    die "fix-lv2-bundle: $what not found; the generated description has changed\n" unless $count;
}

# Replaces the one occurrence of $from (a literal) in $$text.
sub replace_once {
    my ($text, $from, $to, $what) = @_;
    my $at = index $$text, $from;
    expect($at >= 0, $what);
    die "fix-lv2-bundle: $what found more than once\n" if index($$text, $from, $at + 1) >= 0;
    substr($$text, $at, length $from) = $to;
}

# ---- dsp.ttl
my $dsp = slurp("$bundle/dsp.ttl");

my @blocks = split /\n\n/, $dsp, -1;
my ($dropped, $renumbered) = (0, 0);
for my $block (@blocks) {
    next unless $block =~ /^plug:\S+\n\ta lv2:Parameter ;/;
    $dropped += ($block =~ s/^\tlv2:portProperty [^\n]*\n//mg);

    my @values = $block =~ /^\t\trdf:value (\S+) ;$/mg;
    next unless @values > 2;
    my ($maximum) = $block =~ /^\tlv2:maximum (\S+)/m;
    my $last = @values - 1;
    die "fix-lv2-bundle: a choice parameter's range does not span its named values\n$block\n"
        unless defined $maximum && $maximum == $last;
    for my $i (0 .. $last) {
        die "fix-lv2-bundle: unexpected named value $values[$i] (index $i of $last)\n$block\n"
            unless abs($values[$i] - $i / $last) < 1e-6;
    }
    my $index = 0;
    $block =~ s/^(\t\trdf:value )\S+( ;)$/$1 . $index++ . $2/mge;
    ++$renumbered;
}
expect($dropped, "lv2:portProperty on a parameter");
expect($renumbered, "normalised named values of a choice parameter");
$dsp = join "\n\n", @blocks;

replace_once(\$dsp, "\ta lv2:InstrumentPlugin ;\n", "\ta lv2:InstrumentPlugin , doap:Project ;\n",
             "the plug-in's class");
replace_once(\$dsp, "\tdoap:name \"Brelvanix\" ;\n",
             "\tdoap:name \"Brelvanix\" ;\n\tdoap:homepage <$homepage> ;\n", "the plug-in's name");
replace_once(\$dsp, "\t\tfoaf:homepage <> ;\n", "\t\tfoaf:homepage <$site> ;\n", "the maintainer's empty homepage");
replace_once(\$dsp, "\t\tfoaf:mbox <> ;\n", "\t\tfoaf:mbox <mailto:$mail> ;\n", "the maintainer's empty mail address");
spew("$bundle/dsp.ttl", $dsp);

# ---- ui.ttl
my $ui = slurp("$bundle/ui.ttl");
my ($extensions) = $ui =~ /(\tlv2:extensionData\n(?:\t\t[^\n]*\n)+)/;
expect(defined $extensions, "the UI's extension data");
my $fixedExtensions = $extensions;
expect($fixedExtensions =~ s/^\t\tui:noUserResize ,\n//m, "ui:noUserResize among the UI's extension data");
replace_once(\$ui, $extensions, $fixedExtensions, "the UI's extension data");

my ($optional) = $ui =~ /(\tlv2:optionalFeature\n(?:\t\t[^\n]*\n)+)/;
expect(defined $optional, "the UI's optional features");
my $fixedOptional = $optional;
expect($fixedOptional =~ s/^\t\topts:interface ,\n//m, "opts:interface among the UI's optional features");
replace_once(\$ui, $optional, $fixedOptional, "the UI's optional features");
spew("$bundle/ui.ttl", $ui);

# ---- manifest.ttl
my $manifest = slurp("$bundle/manifest.ttl");
my $presets = ($manifest =~ s/^<\Q$uri\E:preset\d+>\n\ta pset:Preset ;\n(?:\t[^\n]*\n)+\n?//mg);
expect($presets, "the manifest's program preset");
spew("$bundle/manifest.ttl", $manifest);
