#pragma once
// Marks a definition built for wider vectors as well; the machine's own build is chosen when the library loads.
// Declarations go without it, so that callers in other files call the chosen build. A file with such definitions
// is compiled without contracted multiply-adds, so that every build gives the same numbers.
#define SPECTREL_WIDE_VECTORS [[gnu::target_clones("avx512f", "avx2", "default")]]
