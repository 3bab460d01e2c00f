// MORVANE_VECTOR_CLONES builds a function for several x86-64 instruction
// sets and lets the loader pick the best one; elsewhere it is empty and
// the plain build is used. For loops the compiler can vectorise.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define MORVANE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
#endif
#ifndef MORVANE_VECTOR_CLONES
#define MORVANE_VECTOR_CLONES
#endif
