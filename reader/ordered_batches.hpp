// Work cut into batches that worker threads turn into text while this
// thread takes the texts in their order: the export of a large packet
// converts its messages on every core and writes them as they come.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

// make(i, text) for i = 0, 1, ... until it returns false (there is no batch
// i, nor any after it), on up to `workers` threads (none but this one when
// workers is 1), never more than `ahead` batches past the one being taken;
// take(text) on this thread, in order of i. make gets text empty, its room
// kept from an earlier batch, and may wait for its batch to become known.
// An exception from make is thrown here, once the workers have stopped.
void in_order(unsigned workers, std::size_t ahead,
              const std::function<bool(std::size_t, std::string&)>& make,
              const std::function<void(std::string&)>& take);

