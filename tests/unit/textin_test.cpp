// The text reader: the text-stream rules, give-back, lines of any length, and the scanf-like
// readings.
#include "textin.h"

#include <cmath>
#include <random>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "decimal.h"
#include "scratch.h"
#include "textrules.h"

namespace {

// A reader over the given bytes, through a scratch file (the reader keeps it open).
std::unique_ptr<textin> over(const std::string &bytes, bool text = true)
{
    scratch::file f(bytes);
    return textin::open(f.name(), text);
}

std::string drain(textin &in)
{
    std::string s;
    for (int c; (c = in.get()) >= 0;)
        s.push_back(static_cast<char>(c));
    return s;
}

TEST(Textin, RemovesEveryCarriageReturnAndStopsAtCtrlZ)
{
    EXPECT_EQ(drain(*over("a\r\nb\rc\r\r\n")), "a\nbc\n");
    EXPECT_EQ(drain(*over("ab\x1A" "cd\x1A")), "ab");
    EXPECT_EQ(drain(*over("\r\r\r")), "");
    EXPECT_EQ(drain(*over("\x80\xFF\x8D\n")), "\x80\xFF\x8D\n");  // high bytes pass unchanged
}

// What the text-stream rules leave of some bytes, one byte at a time: every carriage return
// removed, the first Ctrl-Z ending them; and whether one did.
std::string model(std::string_view bytes, bool *ended = nullptr)
{
    std::string kept;
    if (ended)
        *ended = false;
    for (char c : bytes) {
        if (c == '\x1A') {
            if (ended)
                *ended = true;
            break;
        }
        if (c != '\r')
            kept.push_back(c);
    }
    return kept;
}

using rulesform = textrules::kept (*)(char *, char *);

// The forms of the rules that this build has and this processor runs.
std::vector<std::pair<const char *, rulesform>> rulesforms()
{
    std::vector<std::pair<const char *, rulesform>> f{{"plain", textrules::plain::apply}};
#ifdef KITBAG_HAVE_SSE2
    f.push_back({"sse2", textrules::sse2::apply});
#endif
#ifdef KITBAG_HAVE_AVX2
    if (hasavx2())
        f.push_back({"avx2", textrules::avx2::apply});
#endif
#ifdef KITBAG_HAVE_AVX512
    if (hasavx512())
        f.push_back({"avx512", textrules::avx512::apply});
#endif
    return f;
}

// Random text of n bytes in which carriage returns come as the kind asks: none, one now and then,
// at every line end, runs of them, or as every other byte or every byte; a block of 256 bytes or
// more holds every byte value. With ctrlz, one Ctrl-Z lies somewhere (at the first or last byte
// too), sometimes with more after it.
std::string randomtext(std::size_t n, int kind, bool ctrlz, std::mt19937 &rng)
{
    std::string t(n, ' ');
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<char>(i < 256 ? i : rng() % 4 == 0 ? 'a' + rng() % 26 : rng());
        t[i] = c == '\r' || c == '\x1A' ? 'x' : c;
    }
    if (n >= 256)
        std::shuffle(t.begin(), t.end(), rng);  // every byte value but the two the rules act on, once
    for (std::size_t i = 0; i < n; ++i) {
        switch (kind) {
        case 1: if (rng() % 500 == 0) t[i] = '\r'; break;
        case 2: if (rng() % 62 == 0) { t[i] = '\r'; if (i + 1 < n) t[++i] = '\n'; } break;
        case 3: if (rng() % 40 == 0) for (std::size_t k = rng() % 70; k-- > 0 && i < n;) t[i++] = '\r'; break;
        case 4: if (i % 2 == 0) t[i] = '\r'; break;
        case 5: t[i] = '\r'; break;
        default: break;
        }
    }
    if (ctrlz && n > 0) {
        std::size_t at = rng() % 4 == 0 ? (rng() % 2 ? 0 : n - 1) : rng() % n;
        t[at] = '\x1A';
        if (rng() % 2 && at + 1 < n)
            t[at + 1 + rng() % (n - at - 1)] = '\x1A';
    }
    return t;
}

// The rules over one block in each form against the model: what is kept, and whether a Ctrl-Z
// ended the text. The block ends where its allocation ends, so that a form reading or writing
// past it shows under the sanitizers.
void checkforms(const std::string &text, std::size_t align, const std::string &where)
{
    bool wantended;
    std::string want = model(text, &wantended);
    for (auto [name, apply] : rulesforms()) {
        std::vector<char> mem(align + text.size());
        std::copy(text.begin(), text.end(), mem.begin() + static_cast<std::ptrdiff_t>(align));
        char *b = mem.data() + align;
        textrules::kept k = apply(b, b + text.size());
        ASSERT_TRUE(k.end >= b && k.end <= b + text.size()) << name << where;
        ASSERT_EQ(std::string(b, k.end), want) << name << where;
        ASSERT_EQ(k.ended, wantended) << name << where;
    }
}

// Every length from 0 to 300 at every alignment within 64 bytes, with carriage returns of each
// kind, with and without a Ctrl-Z.
TEST(TextRules, EveryFormOnShortBlocksAtEveryAlignment)
{
    std::mt19937 rng(26);
    for (std::size_t len = 0; len <= 300; ++len)
        for (std::size_t align = 0; align < 64; ++align) {
            int kind = static_cast<int>(rng() % 6);
            bool ctrlz = rng() % 3 == 0;
            checkforms(randomtext(len, kind, ctrlz, rng), align,
                       ", length " + std::to_string(len) + ", alignment " + std::to_string(align) + ", kind " +
                           std::to_string(kind) + (ctrlz ? ", Ctrl-Z" : ""));
        }
}

// Blocks as long as a read, and either side of the vectors' sizes, with carriage returns of every
// kind; a carriage return or a Ctrl-Z at each place around the first vector's end and at the
// block's last bytes.
TEST(TextRules, EveryFormOnLongBlocks)
{
    std::mt19937 rng(13);
    for (std::size_t len : {std::size_t{1000}, std::size_t{4097}, std::size_t{65536}, textin::BLOCK - 1, textin::BLOCK})
        for (int kind = 0; kind < 6; ++kind)
            for (bool ctrlz : {false, true})
                checkforms(randomtext(len, kind, ctrlz, rng), len % 7,
                           ", length " + std::to_string(len) + ", kind " + std::to_string(kind) + (ctrlz ? ", Ctrl-Z" : ""));
    for (std::size_t at = 0; at < 300; ++at)
        for (char c : {'\r', '\x1A'}) {
            std::string text = randomtext(300, 0, false, rng);
            text[at] = c;
            checkforms(text, 0, ", the byte at " + std::to_string(at) + (c == '\r' ? " a carriage return" : " a Ctrl-Z"));
            text[at] = '\r';
            text[299 - at / 10] = c;
            checkforms(text, 0, ", a carriage return at " + std::to_string(at) + " and the byte at " +
                                    std::to_string(299 - at / 10));
        }
}

TEST(Textin, BinaryModePassesEveryByte)
{
    std::string bytes("a\r\n\x1A\0b", 6);
    EXPECT_EQ(drain(*over(bytes, false)), bytes);
}

TEST(Textin, CarriageReturnsAcrossBlocksAndLongInput)
{
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += "line\r\n";
    std::string want;
    for (int i = 0; i < 200000; ++i)
        want += "line\n";
    EXPECT_EQ(drain(*over(big)), want);
}

// A reader over a socket whose reads hand out the given packets one at a time, so that the
// blocks the reader gets end where the packets do; a child process writes them. Reading what
// is left of the socket afterwards tells how far the reader read.
class packets {
public:
    explicit packets(const std::vector<std::string> &sent)
    {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0)
            throw std::runtime_error("socketpair failed");
        child_ = fork();
        if (child_ == 0) {
            ::close(sv[1]);
            for (const std::string &p : sent)
                if (::write(sv[0], p.data(), p.size()) != static_cast<ssize_t>(p.size()))
                    _exit(1);
            _exit(0);
        }
        ::close(sv[0]);
        fd_ = sv[1];
    }
    ~packets()
    {
        ::close(fd_);
        waitpid(child_, nullptr, 0);
    }
    packets(const packets &) = delete;
    packets &operator=(const packets &) = delete;

    int fd() const { return fd_; }

    // The next packet the reader has left, or "(none)" at the end.
    std::string next()
    {
        std::string p(textin::BLOCK, '\0');
        ssize_t n = ::read(fd_, p.data(), p.size());
        if (n <= 0)
            return "(none)";
        p.resize(static_cast<std::size_t>(n));
        return p;
    }

private:
    pid_t child_;
    int fd_;
};

// Text with carriage returns of every kind, alone, at line ends and in runs, cut into reads of
// random sizes (a byte to 70,000), with the cuts often just before, after or inside a run of
// carriage returns, and read through the block scans and a character at a time in turn: what
// the reader hands out is the model's text, and a Ctrl-Z ends the reading at the read that
// holds it, the reads after it left unread.
TEST(Textin, RulesOverReadsOfEverySizeAgainstAModel)
{
    std::mt19937 rng(1989);
    for (int round = 0; round < 12; ++round) {
        std::string text;
        while (text.size() < 600000)
            text += randomtext(1 + rng() % 20000, static_cast<int>(rng() % 6), false, rng);
        bool ctrlz = round % 3 == 2;
        if (ctrlz)
            text[text.size() / 2 + rng() % (text.size() / 2)] = '\x1A';
        std::vector<std::string> sent;
        std::size_t zpacket = 0;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t n = rng() % 4 == 0 ? 1 + rng() % 8 : 1 + rng() % 70000;
            if (rng() % 3 == 0) {  // cut where a carriage return is
                std::size_t cr = text.find('\r', at + 1);
                if (cr != std::string::npos)
                    n = cr - at + rng() % 3;
            }
            n = std::min(n, text.size() - at);
            if (ctrlz && zpacket == 0 && text.find('\x1A', at) < at + n)
                zpacket = sent.size() + 1;
            sent.push_back(text.substr(at, n));
            at += n;
        }
        packets feed(sent);
        textin in(feed.fd());
        std::string got;
        for (int step = 0; in.fill(); ++step) {
            if (step % 2 == 0) {
                std::size_t k = 1 + rng() % in.avail();
                got.append(in.data(), k);
                in.skip(k);
            } else {
                for (std::size_t k = rng() % 100; k-- > 0;) {
                    int c = in.get();
                    if (c < 0)
                        break;
                    got.push_back(static_cast<char>(c));
                }
            }
        }
        ASSERT_EQ(got, model(text)) << "round " << round;
        EXPECT_EQ(in.get(), -1);
        if (ctrlz) {
            EXPECT_EQ(feed.next(), zpacket < sent.size() ? sent[zpacket] : "(none)") << "round " << round;
        }
    }
}

TEST(Textin, EndStaysTheEndAndGiveBackWorks)
{
    auto in = over("xy");
    EXPECT_EQ(in->get(), 'x');
    in->unget('q');
    EXPECT_EQ(in->get(), 'q');
    EXPECT_EQ(in->get(), 'y');
    EXPECT_EQ(in->get(), -1);
    in->unget(-1);
    EXPECT_EQ(in->get(), -1);
    in->unget('z');
    EXPECT_EQ(in->get(), 'z');
    EXPECT_EQ(in->get(), -1);
}

// A text in memory is one block of its bytes as they are, a copy: the memory it came from may
// go, and giving back before its first byte works as on a file.
TEST(Textin, TextInMemory)
{
    for (const std::string &bytes : {std::string(), std::string("a\r\n\x1A\0b", 6), std::string(300000, 'm')}) {
        auto copy = std::make_unique<std::string>(bytes);
        textin in(*copy);
        copy.reset();
        if (!bytes.empty()) {
            ASSERT_TRUE(in.fill());
            EXPECT_EQ(std::string(in.data(), in.avail()), bytes);
            EXPECT_EQ(in.get(), static_cast<unsigned char>(bytes[0]));
            in.unget('q');
            in.unget('p');
            EXPECT_EQ(in.get(), 'p');
            EXPECT_EQ(in.get(), 'q');
            in.skip(in.avail());
        }
        EXPECT_FALSE(in.fill());
        EXPECT_EQ(in.get(), -1);
        in.unget('z');
        EXPECT_EQ(drain(in), "z");
        EXPECT_FALSE(in.failed());
    }
}

TEST(Textin, LinesOfAnyLength)
{
    std::string longline(1000000, 'a');
    auto in = over("one\n\n" + longline + "\nlast");
    std::string_view l;
    bool nl;
    ASSERT_TRUE(in->getline(l, &nl));
    EXPECT_EQ(l, "one");
    EXPECT_TRUE(nl);
    ASSERT_TRUE(in->getline(l, &nl));
    EXPECT_EQ(l, "");
    ASSERT_TRUE(in->getline(l, &nl));
    EXPECT_EQ(l, longline);
    ASSERT_TRUE(in->getline(l, &nl));
    EXPECT_EQ(l, "last");
    EXPECT_FALSE(nl);
    EXPECT_FALSE(in->getline(l, &nl));
}

TEST(Textin, TokensAndIntegers)
{
    auto in = over("  word\t-12 +7 99999999999999999999999 x 5");
    std::string t;
    int64_t v;
    EXPECT_EQ(in->token(t), textin::scan::ok);
    EXPECT_EQ(t, "word");
    EXPECT_EQ(in->integer(v), textin::scan::ok);
    EXPECT_EQ(v, -12);
    EXPECT_EQ(in->integer(v), textin::scan::ok);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(in->integer(v), textin::scan::ok);
    EXPECT_EQ(v, INT64_MAX);  // held at the limit
    EXPECT_EQ(in->integer(v), textin::scan::nomatch);
    EXPECT_EQ(in->get(), 'x');  // the character that did not match stays unread
    EXPECT_EQ(in->integer(v), textin::scan::ok);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(in->integer(v), textin::scan::end);
    EXPECT_EQ(in->token(t), textin::scan::end);
}

// Tokens and integers over several blocks, so that some fall across a block's end: random
// words, signs, numbers of every length (beyond 64 bits too), a sign without digits and runs of
// white space, read alternately as a token and an integer against a model that reads the text
// as a string.
TEST(Textin, TokensAndIntegersAcrossBlocks)
{
    std::mt19937 rng(21);
    const char *pieces[] = {"word", "-", "+", "x5", "7y", "\xc1", "12345678901234567890123", "-42", "+0", "0007"};
    std::string text;
    while (text.size() < 3 * textin::BLOCK) {
        text += pieces[rng() % 10];
        if (rng() % 3 == 0)
            text += std::to_string(rng());
        text += std::string(1 + rng() % 12, " \t\n\v\f"[rng() % 5]);
    }
    auto in = over(text);
    std::size_t at = 0;
    auto white = [&] {
        while (at < text.size() && iswhite(static_cast<unsigned char>(text[at])))
            ++at;
    };
    for (int round = 0;; ++round) {
        std::string t;
        textin::scan got = in->token(t);
        white();
        if (at == text.size()) {
            ASSERT_EQ(got, textin::scan::end);
            break;
        }
        std::size_t start = at;
        while (at < text.size() && !iswhite(static_cast<unsigned char>(text[at])))
            ++at;
        ASSERT_EQ(got, textin::scan::ok) << round;
        ASSERT_EQ(t, text.substr(start, at - start)) << round;

        int64_t v = 0;
        got = in->integer(v);
        white();
        if (at == text.size()) {
            ASSERT_EQ(got, textin::scan::end);
            break;
        }
        bool neg = text[at] == '-';
        if (text[at] == '+' || text[at] == '-')
            ++at;
        decimal d;
        std::size_t digits = at;
        while (at < text.size() && isdigit10(text[at]))
            d.add(text[at++] - '0');
        ASSERT_EQ(got, at == digits ? textin::scan::nomatch : textin::scan::ok) << round;
        if (at > digits) {
            ASSERT_EQ(v, d.value(neg)) << round;
        }
    }
}

TEST(Textin, NumbersAsStrtodReadsThem)
{
    struct {
        const char *text;
        double value;
        const char *rest;
    } cases[] = {
        {"4.5\n", 4.5, "\n"},     {"-2", -2, ""},         {".5x", 0.5, "x"},   {"1e3,", 1000, ","},
        {"1e+x", 1, "e+x"},       {"7.e-1 ", 0.7, " "},   {"0x1p4", 16, ""},   {"0xg", 0, "xg"},
        {"  \n\t 3", 3, ""},      {"inFinity!", HUGE_VAL, "!"},
    };
    for (const auto &c : cases) {
        auto in = over(c.text);
        double v = -1;
        EXPECT_EQ(in->number(v), textin::scan::ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(drain(*in), c.rest) << c.text;
    }
    double v;
    EXPECT_EQ(over("abc")->number(v), textin::scan::nomatch);
    EXPECT_EQ(over("-.")->number(v), textin::scan::nomatch);
    EXPECT_EQ(over("   ")->number(v), textin::scan::end);
    auto nan = over("nan(12)z");
    EXPECT_EQ(nan->number(v), textin::scan::ok);
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(drain(*nan), "z");
}

TEST(Textin, OpeningRefusesADirectoryAndAMissingFile)
{
    EXPECT_EQ(textin::open("/tmp"), nullptr);
    EXPECT_EQ(textin::open("/nonexistent/kitbag"), nullptr);
}

}  // namespace
