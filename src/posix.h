// The platform layer: the non-blocking input test, and (added with the search
// driver) threads and the display lock.
#pragma once

// True when a read of standard input would find data, or its end, without
// waiting: bytes already read but not consumed count, then a poll of
// descriptor 0 where readable, hang-up and error all count. Thread 0 only.
bool input_available();
