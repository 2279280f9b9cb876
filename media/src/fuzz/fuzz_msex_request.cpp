// Feeds arbitrary bytes to the media server's request reader as one received message, then builds
// the reply a console would get, checking that the reply never leaves its buffer.
#include "media/src/msex_codec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

int element_count(void*, int library) { return library % 7; }

bool element_lookup(void*, int library, int element, msex::ElementDetails* d) {
    if ((int64_t(library) + element) % 3 != 0) return false;   // any two numbers the request may carry
    d->name = std::string(size_t(unsigned(element) % 40u), 'n');   // a name of up to 39 letters, whatever the number
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    msex::Header header;
    if (msex::check_header(data, size, &header) != msex::HeaderCheck::ok || header.length > size) return 0;
    const msex::Request request = msex::read_request(data, header.length);
    if (request.numbers &&
        (request.numbers < data || request.numbers + size_t(request.count) * size_t(request.number_size) > data + header.length))
        std::abort();
    for (int i = 0; i < request.count; ++i) (void)request.number(i);
    static std::vector<uint8_t> reply(msex::message_capacity);
    const size_t n = msex::build_library_info(reply.data(), reply.size(), request, &element_count, nullptr);
    if (n > reply.size()) std::abort();
    if (msex::build_element_info(reply.data(), reply.size(), request, &element_lookup, nullptr) > reply.size()) std::abort();
    if (request.text.size() > header.length) std::abort();
    return 0;
}
