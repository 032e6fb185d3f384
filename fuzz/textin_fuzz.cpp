// Fuzz target for the text input layer (toolframe/textin): the input bytes reach a textin
// through a socket that hands them out in packets of fuzzer-chosen sizes, so that every read
// is short and the block boundaries fall anywhere. A sequence of reads (characters, give-backs,
// lines with and without their line-end flag, tokens, integers, numbers, block scans) is
// checked against a plain model of the stream: the bytes with every carriage return removed
// and the first Ctrl-Z ending them (or the bytes unchanged in binary mode). A difference is
// reported as a crash.
//
// Input layout: byte 0 the mode (bit 0: binary), bytes 1-2 seed the packet sizes, bytes 3-4
// seed the sequence of reads, the rest is the stream.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

#include "textin.h"

namespace {

struct rng {
    uint32_t s;
    uint32_t next()
    {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    }
};

[[noreturn]] void mismatch(const char *what, std::size_t pos)
{
    std::fprintf(stderr, "textin_fuzz: %s differs from the model at stream position %zu\n", what, pos);
    std::abort();
}

}  // namespace

// The reader ends the run through these when a read fails; reading a socket of the fuzzer's
// bytes cannot fail, so reaching one is a fault of the target itself.
void die(std::string_view message)
{
    std::fprintf(stderr, "textin_fuzz: the reader ended the run: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    std::abort();
}
void dienamed(std::string_view what) { die(what); }

namespace {

bool space6(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    bool text = !(data[0] & 1);
    rng chunks{static_cast<uint32_t>(data[1] | data[2] << 8)};
    rng ops{static_cast<uint32_t>(data[3] | data[4] << 8)};
    std::string_view raw(reinterpret_cast<const char *>(data) + 5, size - 5);

    std::string model;
    for (char c : raw) {
        if (text && c == '\x1a')
            break;
        if (text && c == '\r')
            continue;
        model.push_back(c);
    }

    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0)
        return 0;
    int big = 4 << 20;
    if (setsockopt(sv[0], SOL_SOCKET, SO_SNDBUFFORCE, &big, sizeof big) != 0)
        setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    std::size_t off = 0;
    for (int packets = 0; off < raw.size(); ++packets) {
        std::size_t n = packets < 200 ? 1 + chunks.next() % 600 : raw.size() - off;
        if (n > raw.size() - off)
            n = raw.size() - off;
        if (write(sv[0], raw.data() + off, n) != static_cast<ssize_t>(n))
            break;  // the socket is full: the rest goes unsent, and the model is cut to match
        off += n;
    }
    close(sv[0]);
    if (off < raw.size()) {
        std::string sent;
        for (char c : raw.substr(0, off)) {
            if (text && c == '\x1a')
                break;
            if (text && c == '\r')
                continue;
            sent.push_back(c);
        }
        if (sent.size() < model.size())
            model = sent;
    }

    {
        textin in(sv[1], text);
        std::size_t pos = 0;
        bool exact = true;  // false once a number read leaves the model's position unknown
        int last = -1;
        for (int step = 0; step < 4000; ++step) {
            uint32_t op = ops.next() % 9;
            if (!exact)
                op = 0;
            if (op == 0) {
                int c = in.get();
                if (exact) {
                    int want = pos < model.size() ? static_cast<unsigned char>(model[pos]) : -1;
                    if (c != want)
                        mismatch("get", pos);
                    if (c >= 0)
                        ++pos;
                }
                if (c < 0) {
                    if (in.get() != -1)
                        mismatch("get after the end", pos);
                    break;
                }
                last = c;
            } else if (op == 1) {
                if (last >= 0 && pos > 0) {
                    in.unget(last);
                    --pos;
                    last = -1;
                }
            } else if (op == 2 || op == 3) {
                bool hadnl = false;
                std::string_view line;
                bool got = op == 2 ? in.getline(line, &hadnl) : in.getline(line);
                if (!got) {
                    if (pos != model.size())
                        mismatch("end of lines", pos);
                    break;
                }
                std::size_t nl = model.find('\n', pos);
                std::size_t end = nl == std::string::npos ? model.size() : nl;
                std::string_view want(model.data() + pos, end - pos);
                bool wantnl = nl != std::string::npos;
                if (line != want || (op == 2 && hadnl != wantnl))
                    mismatch("getline", pos);
                pos = wantnl ? end + 1 : end;
                last = -1;
            } else if (op == 4) {
                std::string tok;
                auto r = in.token(tok);
                while (pos < model.size() && space6(static_cast<unsigned char>(model[pos])))
                    ++pos;
                if (pos == model.size()) {
                    if (r != textin::scan::end)
                        mismatch("token at the end", pos);
                    break;
                }
                std::size_t b = pos;
                while (pos < model.size() && !space6(static_cast<unsigned char>(model[pos])))
                    ++pos;
                if (r != textin::scan::ok || tok != model.substr(b, pos - b))
                    mismatch("token", b);
                last = -1;
            } else if (op == 5) {
                int64_t v = 0;
                auto r = in.integer(v);
                while (pos < model.size() && space6(static_cast<unsigned char>(model[pos])))
                    ++pos;
                if (pos == model.size()) {
                    if (r != textin::scan::end)
                        mismatch("integer at the end", pos);
                    break;
                }
                std::size_t b = pos;
                bool neg = false;
                if (model[pos] == '+' || model[pos] == '-')
                    neg = model[pos++] == '-';
                if (pos == model.size() || !digit(static_cast<unsigned char>(model[pos]))) {
                    if (r != textin::scan::nomatch)
                        mismatch("integer without digits", b);
                    last = -1;
                    continue;
                }
                __int128 w = 0;
                for (; pos < model.size() && digit(static_cast<unsigned char>(model[pos])); ++pos) {
                    w = w * 10 + (model[pos] - '0');
                    if (w > static_cast<__int128>(INT64_MAX) + 1)
                        w = static_cast<__int128>(INT64_MAX) + 1;
                }
                if (neg)
                    w = -w;
                if (w > INT64_MAX)
                    w = INT64_MAX;
                if (r != textin::scan::ok || v != static_cast<int64_t>(w))
                    mismatch("integer", b);
                last = -1;
            } else if (op == 6) {
                double d;
                auto r = in.number(d);
                if (r == textin::scan::end)
                    break;
                exact = false;  // how much a number takes is not modelled here
            } else if (op == 7) {
                if (!in.fill()) {
                    if (pos != model.size())
                        mismatch("fill", pos);
                    break;
                }
                std::size_t n = in.avail();
                if (n == 0 || pos + n > model.size() || std::string_view(in.data(), n) != std::string_view(model).substr(pos, n))
                    mismatch("block", pos);
                std::size_t k = ops.next() % (n + 1);
                in.skip(k);
                pos += k;
                last = -1;
            } else {
                // Several characters given back in a row, then read again.
                int k = static_cast<int>(ops.next() % 8);
                std::string taken;
                for (int i = 0; i < k; ++i) {
                    int c = in.get();
                    if (c < 0)
                        break;
                    taken.push_back(static_cast<char>(c));
                }
                if (taken != std::string_view(model).substr(pos, taken.size()))
                    mismatch("characters before a give-back", pos);
                for (std::size_t i = taken.size(); i-- > 0;)
                    in.unget(static_cast<unsigned char>(taken[i]));
                last = -1;
            }
        }
    }
    return 0;
}
