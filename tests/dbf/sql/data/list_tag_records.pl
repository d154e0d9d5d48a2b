#!/usr/bin/perl
# Lists the entries of index tags in file order as the Perl XBase module (Debian's
# libdbd-xbase-perl) reads them, one "TAG<TAB>RECNO<TAB>KEY" line per entry; keys lose their
# trailing blanks and NULs, other bytes outside printable ASCII are written as \xHH.
#
# usage: list_tag_records.pl INDEXFILE TAG:TYPE ...   (TYPE: C or N, how the reader takes keys)
use strict;
use warnings;
use XBase::Index;

my ($file, @tags) = @ARGV;
die "usage: $0 INDEXFILE TAG:TYPE ...\n" unless defined $file and @tags;
for my $wanted (@tags) {
    my ($tag, $type) = split /:/, $wanted;
    my $index = XBase::Index->new($file, tag => $tag, type => $type)
        or die "$tag: " . (XBase::Index->errstr // 'cannot open') . "\n";
    $index->prepare_select;
    while (my ($key, $recno) = $index->fetch) {
        $key = '' unless defined $key;
        $key =~ s/[\0 ]+$//;
        $key =~ s/([^\x20-\x7e])/sprintf('\\x%02x', ord $1)/ge;
        print "$tag\t$recno\t$key\n";
    }
    die "$tag: " . $index->errstr . "\n" if $index->errstr;
}
