// The reader's state, reset by value.
#include "reader/reader_state.hpp"

ReaderState reader_state;

void reader_reset_state() { reader_state = ReaderState{}; }
