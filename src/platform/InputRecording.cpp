/*
 * Turns a session recording into line-based text and back. Serialize writes a header line, the
 * named fields, the frame lengths and the inputs in a fixed order, then closes with a checksum of
 * what precedes it. Parse checks the header and the checksum first, then reads the same order
 * through Reader, which consumes the text and counts lines for error messages. It fills a local
 * recording and moves it to the caller's object at the very end. A change of format on one side
 * needs the same change on the other.
 */
#include "platform/InputRecording.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vex {

namespace {
constexpr std::string_view kMagic = "vexolune-input-recording 1";
// Above this many frames (about two days at 60 per second) the text is taken as damaged rather
// than allocated.
constexpr uint64_t kMaxFrames = 10'000'000;

// Bytes are taken unsigned, so values above 0x7F mix in the same way whether or not char is
// signed. Changing either constant makes stored recordings fail their checksum.
uint64_t Fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Hex floats hold the exact binary value, so strtod restores the same number; a short decimal form
// could round it.
void AppendHex(std::string& out, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    out += buf;
}

char PhaseLetter(PointerPhase p) {
    switch (p) {
        case PointerPhase::Down: return 'D';
        case PointerPhase::Move: return 'M';
        default: return 'U';
    }
}

// Reads the text line by line and keeps the line number for errors.
struct Reader {
    std::string_view rest;
    int line = 0;
    std::string& error;

    bool Fail(const std::string& what) {
        error = "input recording, line " + std::to_string(line) + ": " + what;
        return false;
    }
    bool Line(std::string_view& out) {
        if (rest.empty()) return false;
        size_t nl = rest.find('\n');
        if (nl == std::string_view::npos) return false;  // every line ends in a newline
        out = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
        ++line;
        return true;
    }
    // "<name> <value>" where the value is the rest of the line.
    bool Field(std::string_view name, std::string_view& value) {
        std::string_view l;
        if (!Line(l)) {
            // Line does not count when it fails, so step by hand to name the line where the field
            // was due.
            ++line;
            return Fail("the text ends before \"" + std::string(name) + "\"");
        }
        // The length test comes first because it also keeps the index of the separating space in
        // range.
        if (l.size() <= name.size() || l.substr(0, name.size()) != name || l[name.size()] != ' ')
            return Fail("expected \"" + std::string(name) + " ...\"");
        value = l.substr(name.size() + 1);
        return true;
    }
};

// Splits off the next space-separated word.
std::string_view Word(std::string_view& s) {
    size_t sp = s.find(' ');
    std::string_view w = s.substr(0, sp);
    // Taking the last word leaves s empty; callers test for that to refuse extra words.
    s = sp == std::string_view::npos ? std::string_view{} : s.substr(sp + 1);
    return w;
}

template <class Int>
bool ParseInt(std::string_view w, Int& out) {
    if (w.empty()) return false;
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    // from_chars stops at the first character that does not fit, so "12x" parses as 12 and is
    // refused here because p is short of the end. Overflow is reported in ec.
    return ec == std::errc{} && p == w.data() + w.size();
}

// strtod reads hex floats; the whole word must be the number.
bool ParseReal(std::string_view w, double& out) {
    // strtod needs a terminated string, hence the copy; 60 characters fit the buffer with room for
    // the terminator. It would also skip a leading space, so that is refused here.
    if (w.empty() || w.size() > 60 || w.front() == ' ') return false;
    char buf[64];
    w.copy(buf, w.size());
    buf[w.size()] = '\0';
    char* end = nullptr;
    out = std::strtod(buf, &end);
    return end == buf + w.size();
}
}  // namespace

std::string InputRecording::Serialize() const {
    std::string out;
    out.reserve(128 + setup.size() + frameSeconds.size() / 4 + inputs.size() * 48);
    out += kMagic;
    out += "\nseed " + std::to_string(seed);
    out += "\nscreen " + std::to_string(width) + " " + std::to_string(height) + " ";
    AppendHex(out, devicePixelRatio);
    // The byte length goes first because the set-up may itself contain newlines.
    out += "\nsetup " + std::to_string(setup.size()) + "\n";
    out += setup;
    out += "\nframes " + std::to_string(frameSeconds.size()) + "\n";
    // Runs of equal lengths (a fixed-rate host) fold to "<seconds>*<count>".
    for (size_t i = 0; i < frameSeconds.size();) {
        size_t j = i + 1;
        // 0.0 equals -0.0, so the sign is compared too, or folding would lose it. Lengths 0.5,
        // 0.5, 0.5, 0.25 give one line with "*3" and one without a count.
        while (j < frameSeconds.size() && frameSeconds[j] == frameSeconds[i] &&
               std::signbit(frameSeconds[j]) == std::signbit(frameSeconds[i]))
            ++j;
        AppendHex(out, frameSeconds[i]);
        if (j - i > 1) out += "*" + std::to_string(j - i);
        out += '\n';
        i = j;
    }
    out += "inputs " + std::to_string(inputs.size()) + "\n";
    for (const Input& in : inputs) {
        out += std::to_string(in.frame);
        out += ' ';
        out += PhaseLetter(in.input.phase);
        out += ' ';
        AppendHex(out, in.input.x);
        out += ' ';
        AppendHex(out, in.input.y);
        out += '\n';
    }
    char sum[32];
    // The argument hashes out before this line is appended, up to and including the newline before
    // "end". Padding to 16 digits matters: Parse refuses any other length.
    std::snprintf(sum, sizeof sum, "end %016llx\n", static_cast<unsigned long long>(Fnv1a(out)));
    out += sum;
    return out;
}

bool InputRecording::Parse(std::string_view text, InputRecording& out, std::string& error) {
    error.clear();
    Reader r{text, 0, error};
    InputRecording rec;
    std::string_view l, v;

    if (!r.Line(l) || l != kMagic) {
        error = "input recording: not one (the first line should be \"" + std::string(kMagic) + "\")";
        return false;
    }
    // The checksum covers everything before the last line; check it first, so that a damaged
    // number is reported as damage and not as whatever it happens to look like.
    {
        if (text.back() != '\n') {
            error = "input recording: the text is cut short (no final newline)";
            return false;
        }
        // Starts the search before the final newline, so it finds the one ending the previous
        // line. With a single line it gives npos, and lastStart + 1 wraps to 0, making that line
        // the last.
        size_t lastStart = text.rfind('\n', text.size() - 2);
        std::string_view last = text.substr(lastStart + 1, text.size() - lastStart - 2);
        uint64_t sum = 0;
        std::string_view hex = last.size() > 4 ? last.substr(4) : std::string_view{};
        auto [p, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), sum, 16);
        if (last.substr(0, 4) != "end " || hex.size() != 16 || ec != std::errc{} || p != hex.data() + hex.size()) {
            error = "input recording: the text is cut short (it does not end with the \"end\" line)";
            return false;
        }
        if (Fnv1a(text.substr(0, lastStart + 1)) != sum) {
            error = "input recording: the checksum does not match, the text is damaged";
            return false;
        }
    }

    if (!r.Field("seed", v)) return false;
    if (!ParseInt(v, rec.seed)) return r.Fail("the seed is not a number");
    if (!r.Field("screen", v)) return false;
    {
        double dpr = 0;
        // || runs left to right, and each Word call takes the next word off v, so the order of
        // these tests is the order of the fields.
        if (!ParseInt(Word(v), rec.width) || !ParseInt(Word(v), rec.height) || !ParseReal(Word(v), dpr) || !v.empty())
            return r.Fail("expected \"screen <width> <height> <device pixel ratio>\"");
        rec.devicePixelRatio = static_cast<float>(dpr);
    }
    if (!r.Field("setup", v)) return false;
    {
        size_t length = 0;
        if (!ParseInt(v, length)) return r.Fail("the set-up length is not a number");
        // The length must be less than what remains, not equal, since a newline has to follow the
        // set-up.
        if (length >= r.rest.size() || r.rest[length] != '\n')
            return r.Fail("the set-up text is not " + std::to_string(length) + " bytes long");
        rec.setup = std::string(r.rest.substr(0, length));
        // Keeps later error messages on the right line: a set-up of "a\nb" adds one here and one
        // for its closing newline.
        for (char c : rec.setup) r.line += c == '\n';
        r.rest.remove_prefix(length + 1);
        ++r.line;
    }
    if (!r.Field("frames", v)) return false;
    uint64_t frames = 0;
    if (!ParseInt(v, frames)) return r.Fail("the frame count is not a number");
    if (frames > kMaxFrames) return r.Fail("more than " + std::to_string(kMaxFrames) + " frames");
    rec.frameSeconds.reserve(static_cast<size_t>(frames));
    while (rec.frameSeconds.size() < frames) {
        if (!r.Line(l)) return r.Fail("the text ends inside the frame lengths");
        size_t star = l.find('*');
        double seconds = 0;
        uint64_t count = 1;
        // Without a star, substr(0, npos) is the whole line and count stays 1.
        if (!ParseReal(l.substr(0, star), seconds) ||
            (star != std::string_view::npos && (!ParseInt(l.substr(star + 1), count) || count == 0)))
            return r.Fail("expected \"<seconds>\" or \"<seconds>*<count>\"");
        // The loop condition keeps this subtraction from wrapping. With 10 frames announced and 8
        // read, "*3" is refused because 3 > 2.
        if (count > frames - rec.frameSeconds.size()) return r.Fail("more frame lengths than the count says");
        rec.frameSeconds.insert(rec.frameSeconds.end(), static_cast<size_t>(count), seconds);
    }
    if (!r.Field("inputs", v)) return false;
    uint64_t inputs = 0;
    if (!ParseInt(v, inputs)) return r.Fail("the input count is not a number");
    // Each input takes a line of at least 8 bytes: a count beyond that is damage.
    if (inputs > r.rest.size() / 8) return r.Fail("more inputs than the text can hold");
    rec.inputs.reserve(static_cast<size_t>(inputs));
    for (uint64_t i = 0; i < inputs; ++i) {
        if (!r.Line(l)) return r.Fail("the text ends inside the inputs");
        Input in{};
        std::string_view phase;
        double x = 0, y = 0;
        if (!ParseInt(Word(l), in.frame) || (phase = Word(l)).size() != 1 || !ParseReal(Word(l), x) ||
            !ParseReal(Word(l), y) || !l.empty())
            return r.Fail("expected \"<frame> <D|M|U> <x> <y>\"");
        switch (phase[0]) {
            case 'D': in.input.phase = PointerPhase::Down; break;
            case 'M': in.input.phase = PointerPhase::Move; break;
            case 'U': in.input.phase = PointerPhase::Up; break;
            default: return r.Fail("the pointer phase is not D, M or U");
        }
        if (in.frame >= frames) return r.Fail("the input belongs to a frame past the last one");
        // Several inputs may share a frame, but none may go back: InputReplay walks the list once
        // from the front.
        if (!rec.inputs.empty() && in.frame < rec.inputs.back().frame)
            return r.Fail("the inputs are not in frame order");
        // The values were floats widened to double when written, so narrowing them restores the
        // originals.
        in.input.x = static_cast<float>(x);
        in.input.y = static_cast<float>(y);
        rec.inputs.push_back(in);
    }
    if (!r.Line(l) || r.rest.size() != 0 || l.substr(0, 4) != "end ") return r.Fail("unexpected text after the inputs");
    out = std::move(rec);
    return true;
}

}  // namespace vex
