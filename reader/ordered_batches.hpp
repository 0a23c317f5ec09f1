// Work cut into batches that worker threads turn into text while this
// thread takes the texts in their order: the export of a large packet
// converts its messages on every core and writes them as they come.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

// make(i) for each i in [0, count), on up to `workers` threads (none but
// this one when workers or count is 1), never more than `ahead` batches
// past the one being taken; take(text) on this thread, in order of i. An
// exception from make is thrown here, once the workers have stopped.
void in_order(std::size_t count, unsigned workers, std::size_t ahead,
              const std::function<std::string(std::size_t)>& make,
              const std::function<void(std::string&)>& take);
