#pragma once

#include <QStringList>

namespace orvanta::bench {

// `bench_name_pages corpus DIR [--against PROGRAM] [--kinds K1,K2] [--jobs N] [--list]`:
// writes the photographed name pages missing from DIR, reads each in a process of its own
// (this program's and, with --against, another build's `sizes 1024 PAGE`), and prints per kind
// how many names were read exactly, the processor time and the peak memory. `arguments` are
// those after "corpus".
int runCorpusBench(const QStringList& arguments);

// `bench_name_pages peak-of PROGRAM PAGE`: runs `PROGRAM sizes 1024 PAGE` as its child, passes
// its output on and adds the line "peak KB\t" and the child's peak resident set. To be called
// before anything else in the process: a child's peak starts from its parent's resident set
// when forked, so the parent must stay small.
int runPeakOf(const char* program, const char* page);

} // namespace orvanta::bench
