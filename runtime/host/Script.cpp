/*
 * Turns the text of a script into a list of checked commands, and compares probe values for
 * conditions. parseScript() goes line by line: tokenize() splits the line, a Reader hands out the
 * tokens front to back, and readCommand() chooses the command by its first word and pulls the
 * arguments, with readTarget() and readCondition() for the larger ones. The helpers report bad
 * input by throwing Syntax, which parseScript() catches and turns into an error with the line
 * number. Parsing ends at the first bad line, so a caller gets either the whole script or one
 * error.
 */
#include "runtime/host/Script.h"

#include "runtime/display/KeyboardEvent.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rt {

namespace {

// The quotes themselves are dropped, so the flag is what tells "wait" in quotes from the command.
// Keywords, numbers and offsets count only when unquoted.
struct Token {
    std::string text;
    bool quoted = false;
};

// Thrown by the helpers below without a line number, which they do not know; parseScript() adds
// it.
struct Syntax {
    std::string message;
};

// Splits one line; `end` is where its last token ends (the comment starts
// after it). Throws Syntax on an unterminated quote or a bad escape.
std::vector<Token> tokenize(std::string_view line, std::size_t& end)
{
    // Stays 0 for a blank line or one with only a comment; parseScript() makes no command of
    // those.
    end = 0;
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Lines are split at the line feed only, so the carriage return of a CR LF ending has to
        // count as a blank, or it would stick to the last token.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Tested only where a token begins, so a#b stays one token. A quoted "is" does not protect
        // what follows: in log "is" # note the rest is a comment.
        if (c == '#' && (tokens.empty() || tokens.back().quoted || tokens.back().text != "is"))
            break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            // Blanks and # are plain text in here. The token ends at the closing quote, so "a"b
            // gives two tokens, and "" gives an empty token rather than none.
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    if (i >= line.size() || (line[i] != '"' && line[i] != '\\'))
                        throw Syntax{"only \\\" and \\\\ may follow a backslash in a quoted text"};
                    t.text += line[i++];
                    continue;
                }
                t.text += d;
            }
            if (!closed)
                throw Syntax{"a quoted text is not closed"};
        } else {
            // Runs to the next blank, so a quote or a # in the middle of an unquoted token is kept
            // as it is.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
        }
        tokens.push_back(std::move(t));
        end = i;
    }
    return tokens;
}

std::optional<double> toNumber(std::string_view s)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, which refuses "12ms". from_chars also reads "inf" and "nan",
    // hence the test for a finite value, and it takes no leading plus sign.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The tokens of one line, consumed front to back.
class Reader {
public:
    Reader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    bool atEnd() const { return pos_ >= tokens_.size(); }
    // The pointer leads into tokens_, which does not change after construction, so it stays valid
    // after a later take().
    const Token* peek() const { return atEnd() ? nullptr : &tokens_[pos_]; }
    bool peekWord(std::string_view word) const { return peek() && !peek()->quoted && peek()->text == word; }

    // Everything that consumes a value goes through here, so running out of tokens is reported in
    // one place; "what" names the missing part in the message.
    Token take(const char* what)
    {
        if (atEnd())
            throw Syntax{std::string("missing ") + what};
        return tokens_[pos_++];
    }
    std::string word(const char* what) { return take(what).text; }
    double number(const char* what)
    {
        const Token t = take(what);
        auto v = toNumber(t.text);
        if (t.quoted || !v)
            throw Syntax{std::string("\"") + t.text + "\" is not a number (" + what + ")"};
        return *v;
    }
    int integer(const char* what)
    {
        const double v = number(what);
        // The range is tested before the cast, because casting a double that does not fit an int
        // is undefined. "2.0" and "1e3" pass as 2 and 1000, "2.5" does not.
        if (v != std::floor(v) || std::fabs(v) > 1e9)
            throw Syntax{std::string(what) + " must be a whole number"};
        return static_cast<int>(v);
    }
    void expectWord(std::string_view word)
    {
        // Leaves the position alone on a mismatch, so that the message can still show the token
        // found instead.
        if (!peekWord(word))
            throw Syntax{"expected \"" + std::string(word) + "\"" +
                         (atEnd() ? std::string() : ", got \"" + peek()->text + "\"")};
        ++pos_;
    }
    void end()
    {
        if (!atEnd())
            throw Syntax{"unexpected \"" + peek()->text + "\""};
    }

private:
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

void checkPath(const std::string& path)
{
    // Refuses "/a", "a/" and "a//b". The driver's find() splits at the same slashes, and an empty
    // part would make it look for objects without a name.
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
        throw Syntax{"\"" + path + "\" is not a path (names separated by \"/\")"};
}

ScriptTarget readTarget(Reader& r)
{
    ScriptTarget t;
    // Only an unquoted word matches, so an object that is itself named "at" can be reached by
    // quoting its name.
    if (r.peekWord("at")) {
        r.take("at");
        t.x = r.number("X");
        t.y = r.number("Y");
        return t;
    }
    const Token path = r.take("a target (PATH or at X Y)");
    checkPath(path.text);
    t.path = path.text;
    // For "ok +10,-5" the plus is cut off and "10,-5" gives dx 10 and dy -5. A lone "+" or a
    // quoted token is no offset and is left for the caller, which then refuses or uses it.
    if (const Token* next = r.peek(); next && !next->quoted && next->text.size() > 1 && next->text[0] == '+') {
        const std::string offset = r.take("offset").text.substr(1);
        const std::size_t comma = offset.find(',');
        auto dx = toNumber(std::string_view(offset).substr(0, comma));
        auto dy = comma == std::string::npos ? std::nullopt : toNumber(std::string_view(offset).substr(comma + 1));
        if (!dx || !dy)
            throw Syntax{"an offset is +DX,DY, got \"+" + offset + "\""};
        t.x = *dx;
        t.y = *dy;
    }
    return t;
}

std::uint32_t readColour(const std::string& text)
{
    if (text.size() != 7 || text[0] != '#')
        throw Syntax{"a colour is #RRGGBB, got \"" + text + "\""};
    std::uint32_t rgb = 0;
    // Reads the six digits as one number, so "#FAD8E9" becomes 0xFAD8E9 with red in the highest of
    // three bytes. A stray letter, as in "#12G456", ends the reading early and fails the test of
    // the end.
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
    if (ec != std::errc() || end != text.data() + 7)
        throw Syntax{"a colour is #RRGGBB, got \"" + text + "\""};
    return rgb;
}

// Consumes the condition alone and leaves what follows, such as "within", to readCommand(). The
// fixed words are tried first; any other unquoted word with a dot in it is taken as a probe.
ScriptCondition readCondition(Reader& r, const std::function<bool(std::string_view)>& isProbe)
{
    using Kind = ScriptCondition::Kind;
    ScriptCondition c;
    const Token head = r.take("a condition");
    const std::string& w = head.text;
    if (!head.quoted && (w == "shown" || w == "gone")) {
        c.kind = w == "shown" ? Kind::Shown : Kind::Gone;
        c.text = r.word("PATH");
        checkPath(c.text);
    } else if (!head.quoted && (w == "text" || w == "notext")) {
        c.kind = w == "text" ? Kind::Text : Kind::NoText;
        c.text = r.word("a text");
    } else if (!head.quoted && w == "pixel") {
        c.kind = Kind::Pixel;
        c.x = r.number("X");
        c.y = r.number("Y");
        r.expectWord("is");
        c.rgb = readColour(r.word("#RRGGBB"));
        if (r.peekWord("tol")) {
            r.take("tol");
            c.tolerance = r.integer("the tolerance");
            if (c.tolerance < 0 || c.tolerance > 255)
                throw Syntax{"a tolerance is 0 to 255"};
        }
    } else if (!head.quoted && w == "exited") {
        c.kind = Kind::Exited;
        // The code is optional, so the next token is taken only if it is a number. In "until
        // exited within 500" the word "within" stays for readCommand().
        if (const Token* next = r.peek(); next && !next->quoted && toNumber(next->text))
            c.code = r.integer("CODE");
    } else if (const std::size_t dot = w.find('.'); !head.quoted && dot != std::string::npos) {
        c.kind = Kind::Probe;
        c.text = w.substr(0, dot);
        if (!isProbe(c.text))
            throw Syntax{"no probe \"" + c.text + "\""};
        std::string rest = w.substr(dot + 1);
        // "a.b.2" gives the probe "a" and the fields "b" and "2"; whether "2" is a key or an array
        // index is decided when the condition is tested. At the last field find() returns npos and
        // substr() takes the rest. "a." and "a..b" are refused.
        for (std::size_t start = 0;;) {
            const std::size_t next = rest.find('.', start);
            c.fields.push_back(rest.substr(start, next - start));
            if (c.fields.back().empty())
                throw Syntax{"\"" + w + "\" has an empty field name"};
            if (next == std::string::npos)
                break;
            start = next + 1;
        }
        c.op = r.word("an operator");
        static const char* const ops[] = {"==", "!=", "<", ">", "<=", ">="};
        if (std::find(std::begin(ops), std::end(ops), c.op) == std::end(ops))
            throw Syntax{"\"" + c.op + "\" is not one of == != < > <= >="};
        const Token v = r.take("a value");
        if (v.quoted) {
            c.value = v.text;
        } else {
            // With exceptions off a bad literal comes back as a discarded value. 12, true and null
            // pass; a bare word such as ready is refused, with the hint to quote it.
            c.value = nlohmann::json::parse(v.text, nullptr, false);
            if (c.value.is_discarded())
                throw Syntax{"\"" + v.text + "\" is not a JSON value (quote a text)"};
        }
    } else {
        throw Syntax{"\"" + w + "\" is not a condition"};
    }
    return c;
}

std::optional<int> keyCode(std::string_view name)
{
    if (name == "back")
        return keys::Back;
    if (name == "menu")
        return keys::Menu;
    if (name == "search")
        return keys::Search;
    if (name == "enter")
        return keys::Enter;
    if (name == "backspace")
        return keys::Backspace;
    return std::nullopt;
}

// The order of the reads is the grammar: each argument is consumed as it is read, and the final
// r.end() refuses leftovers, as in "tap a b". What number, code and text mean depends on the kind.
ScriptCommand readCommand(Reader& r, const std::function<bool(std::string_view)>& isProbe)
{
    using Kind = ScriptCommand::Kind;
    ScriptCommand c;
    const Token head = r.take("a command");
    // A quoted first word becomes empty here and so matches no command; the error message still
    // shows it from head.text.
    const std::string& w = head.quoted ? std::string() : head.text;
    if (w == "wait") {
        c.kind = Kind::Wait;
        c.number = r.number("MS");
        if (c.number < 0)
            throw Syntax{"MS must not be negative"};
    } else if (w == "frames") {
        c.kind = Kind::Frames;
        c.number = r.integer("N");
        if (c.number < 0)
            throw Syntax{"N must not be negative"};
    } else if (w == "until" || w == "expect") {
        c.kind = w == "until" ? Kind::Until : Kind::Expect;
        c.condition = readCondition(r, isProbe);
        // The limit in virtual milliseconds when "until" has no "within". After "expect" a
        // "within" is not read and fails as an unexpected token.
        c.number = 10000;
        if (c.kind == Kind::Until && r.peekWord("within")) {
            r.take("within");
            c.number = r.number("MS");
            if (c.number < 0)
                throw Syntax{"MS must not be negative"};
        }
    } else if (w == "tap" || w == "press" || w == "move" || w == "release") {
        c.kind = w == "tap" ? Kind::Tap : w == "press" ? Kind::Press : w == "move" ? Kind::Move : Kind::Release;
        c.target = readTarget(r);
    } else if (w == "drag") {
        c.kind = Kind::Drag;
        c.target = readTarget(r);
        r.expectWord("by");
        c.dx = r.number("DX");
        c.dy = r.number("DY");
        // Four moves unless "in N" gives another count. The driver divides by this count, so it
        // must not be less than one.
        c.number = 4;
        if (r.peekWord("in")) {
            r.take("in");
            c.number = r.integer("N");
            if (c.number < 1)
                throw Syntax{"a drag needs at least one move"};
        }
    } else if (w == "pinch" || w == "rotate") {
        c.kind = w == "pinch" ? Kind::Pinch : Kind::Rotate;
        c.target = readTarget(r);
        c.number = r.number(w == "pinch" ? "SCALE" : "DEGREES");
        // Only the scale is limited; degrees may be zero or negative.
        if (c.kind == Kind::Pinch && c.number <= 0)
            throw Syntax{"SCALE must be positive"};
    } else if (w == "key") {
        c.kind = Kind::Key;
        c.text = r.word("a key");
        auto code = keyCode(c.text);
        if (!code)
            throw Syntax{"\"" + c.text + "\" is not one of back menu search enter backspace"};
        c.code = *code;
    } else if (w == "type") {
        c.kind = Kind::Type;
        c.text = r.word("a text");
    } else if (w == "activate" || w == "deactivate") {
        c.kind = w == "activate" ? Kind::Activate : Kind::Deactivate;
    } else if (w == "photo") {
        c.kind = Kind::Photo;
        c.text = r.word("FILE");
        // `later MS`: the answer comes that long after the request, not inside it.
        if (r.peekWord("later")) {
            r.take("later");
            // For a photo, code is a flag: 1 tells the driver to deliver the answer after number
            // milliseconds, 0 to deliver it at once.
            c.code = 1;
            c.number = r.number("MS");
            if (c.number < 0)
                throw Syntax{"MS must not be negative"};
        }
    } else if (w == "io") {
        c.kind = Kind::Io;
        c.text = r.word("settle or free");
        if (c.text != "settle" && c.text != "free")
            throw Syntax{"the I/O mode is settle or free"};
    } else if (w == "screenshot") {
        c.kind = Kind::Screenshot;
        c.text = r.word("FILE");
    } else if (w == "dump") {
        const std::string what = r.word("tree or a probe");
        if (what == "tree") {
            c.kind = Kind::DumpTree;
            c.text = r.word("FILE");
            // Without a PATH c.path stays unset, and the driver then dumps the whole stage.
            if (!r.atEnd()) {
                c.path = r.word("PATH");
                checkPath(*c.path);
            }
        } else {
            if (!isProbe(what))
                throw Syntax{"\"" + what + "\" is neither tree nor a probe"};
            c.kind = Kind::DumpProbe;
            // text already holds the file, as for "dump tree", so the probe's name goes into path.
            c.path = what;
            c.text = r.word("FILE");
        }
    } else if (w == "log") {
        c.kind = Kind::Log;
        c.text = r.word("a text");
    } else if (w == "quit") {
        c.kind = Kind::Quit;
        if (!r.atEnd())
            c.code = r.integer("CODE");
        // Also covers the default 0 when no code is given. POSIX systems hand eight bits of an
        // exit status to the parent, so 256 would arrive as 0.
        if (c.code < 0 || c.code > 255)
            throw Syntax{"an exit code is 0 to 255"};
    } else {
        throw Syntax{"\"" + head.text + "\" is not a command"};
    }
    r.end();
    return c;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

}  // namespace

Result<std::vector<ScriptCommand>, ScriptSyntaxError> parseScript(
    std::string_view text, const std::function<bool(std::string_view)>& isProbe)
{
    std::vector<ScriptCommand> commands;
    int number = 0;
    // Blank and comment lines are counted too, so the number matches the line in an editor. The
    // second test lets an empty text pass through once and give an empty list.
    while (!text.empty() || number == 0) {
        ++number;
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        try {
            std::size_t end = 0;
            std::vector<Token> tokens = tokenize(line, end);
            if (!tokens.empty()) {
                Reader reader(std::move(tokens));
                ScriptCommand c = readCommand(reader, isProbe);
                c.line = number;
                // The source runs up to the last token: of "  tap ok  # go" it keeps "tap ok".
                c.source = std::string(trimmed(line.substr(0, end)));
                commands.push_back(std::move(c));
            }
        } catch (const Syntax& e) {
            return ScriptSyntaxError{number, e.message};
        }
        if (nl == std::string_view::npos)
            break;
    }
    return commands;
}

bool compareJson(const nlohmann::json& actual, std::string_view op, const nlohmann::json& expected)
{
    // The JSON library compares numbers by value, so 1 equals 1.0, but the text "1" does not equal
    // the number 1.
    if (op == "==")
        return actual == expected;
    if (op == "!=")
        return actual != expected;
    const bool numbers = actual.is_number() && expected.is_number();
    const bool texts = actual.is_string() && expected.is_string();
    // The driver passes null for a field that does not exist, so every ordering on it is false,
    // ">=" as well as "<".
    if (!numbers && !texts)
        return false;
    // Both kinds are reduced to -1, 0 or 1. Numbers are compared as doubles, so 3 is above 2.5;
    // texts go character by character, so "10" comes before "9".
    int order = 0;
    if (numbers) {
        const double a = actual.get<double>(), b = expected.get<double>();
        order = a < b ? -1 : a > b ? 1 : 0;
    } else {
        const auto& a = actual.get_ref<const std::string&>();
        const auto& b = expected.get_ref<const std::string&>();
        order = a < b ? -1 : a > b ? 1 : 0;
    }
    if (op == "<")
        return order < 0;
    if (op == ">")
        return order > 0;
    if (op == "<=")
        return order <= 0;
    // readCondition() lets only six operators through, so this is the one left over.
    return order >= 0;  // ">="
}

}  // namespace rt
