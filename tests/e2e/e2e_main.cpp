// Compiled into each end-to-end test program with its own table of programs.
#include "e2e/main.h"

#ifndef KORVELIN_E2E_PROGRAMS
#define KORVELIN_E2E_PROGRAMS ""
#endif

int main(int argc, char** argv) { return e2e::RunTests(argc, argv, KORVELIN_E2E_PROGRAMS); }
