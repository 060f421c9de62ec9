// The algorithm signature the host reads from section .algo_sig: a title,
// then text lines naming the operating system, the compiler, the build date
// and the build's signature digits. Nothing in the module reads it.
#pragma once

struct AlgoSignature {
    char title[40];   // zero-padded
    char text[1012];  // lines separated by line feeds, then zero bytes
};

extern "C" const AlgoSignature algo_signature;
