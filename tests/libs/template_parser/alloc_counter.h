// Counts the heap blocks that operator new hands out and operator delete takes back,
// so a test can see that an operation freed exactly what it should. Linking
// alloc_counter.cpp replaces the global operator new and delete of the program.
#ifndef KORVELIN_TESTS_TEMPLATE_PARSER_ALLOC_COUNTER_H
#define KORVELIN_TESTS_TEMPLATE_PARSER_ALLOC_COUNTER_H

namespace alloc_counter {

// Blocks allocated with operator new and not yet deleted, since program start.
long live_blocks();

}  // namespace alloc_counter

#endif
