// Build-time generator: turns the UTF-8 script tables into a C++ source of code page 932
// bytes. Usage: lines_gen INPUT.txt OUTPUT.cpp
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads a UTF-8 text of named tables and writes a C++ source with the same lines as code page 932
// byte strings. Parsing fills the tables in input order. Each distinct line then gets a number, 0
// being the empty string, and refs mirrors the tables with numbers in place of text. The output is
// built in memory from these, string constants first, then entry arrays, then table objects,
// because each part names the one before it. Any bad input line ends the run before the output
// file is opened.
struct Table {
    std::string name;
    bool single = false;
    std::vector<std::vector<std::string>> entries;  // each one or two UTF-8 lines
};

bool ToCodePage932(const std::string& utf8, std::string& out) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) return false;
    std::string in = utf8;
    // No code page 932 character takes more bytes than its UTF-8 form, so this buffer can't run
    // out; the resize below cuts the unused tail. Two kanji are 6 bytes in and 4 out: 16 reserved,
    // 12 left over, 4 kept.
    out.assign(in.size() * 2 + 4, '\0');
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != std::size_t(-1);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return ok && srcLeft == 0;
}

std::string Escaped(const std::string& bytes) {
    std::string s = "\"";
    char buffer[8];
    // The loop variable is unsigned because a negative char would print as a far longer octal
    // number. Escaping every byte also covers two-byte characters whose second byte is a
    // backslash.
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "\\%03o", c);  // three octal digits never run on
        s += buffer;
    }
    return s + "\"";
}

std::string Comment(const std::string& utf8) {
    std::string s;
    // The text ends up behind // in the generated source, where a backslash at the end of the line
    // would pull the next constant into the comment.
    for (char c : utf8) s += (c == '\\' || c == '*') ? '_' : c;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lines_gen INPUT.txt OUTPUT.cpp\n");
        return 2;
    }
    std::ifstream input(argv[1]);
    if (!input) {
        std::fprintf(stderr, "lines_gen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<Table> tables;
    std::string line;
    int lineNumber = 0;
    while (std::getline(input, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '@') {
            Table t;
            std::istringstream words(line.substr(1));
            std::string kind;
            words >> t.name >> kind;
            // A header such as "@Name single" makes a one-line table; any other second word, or
            // none, makes a table of pairs.
            t.single = kind == "single";
            tables.push_back(t);
            continue;
        }
        if (tables.empty()) {
            std::fprintf(stderr, "%s:%d: entry before any table\n", argv[1], lineNumber);
            return 1;
        }
        std::vector<std::string> parts;
        // Only the first bar splits: "AB | CD" has it at 2, and the second part starts at 2 + 3 =
        // 5. Without a bar the whole line is the first part.
        std::size_t bar = line.find(" | ");
        parts.push_back(line.substr(0, bar));
        if (bar != std::string::npos) parts.push_back(line.substr(bar + 3));
        if (tables.back().single && parts.size() > 1) {
            std::fprintf(stderr, "%s:%d: a single-line table has no second lines\n", argv[1], lineNumber);
            return 1;
        }
        tables.back().entries.push_back(parts);
    }

    // Every distinct line once; the empty string first.
    std::vector<std::string> strings{""};
    // Shares its indexes with strings and keeps the UTF-8 text for the comments in the output.
    std::vector<std::string> sources{""};
    std::map<std::string, int> ids{{"", 0}};
    auto idOf = [&](const std::string& utf8, int& id) {
        auto found = ids.find(utf8);
        if (found != ids.end()) {
            id = found->second;
            return true;
        }
        std::string bytes;
        // Converting before a number is given out means a failed line leaves nothing behind in the
        // three containers.
        if (!ToCodePage932(utf8, bytes)) return false;
        id = int(strings.size());
        ids[utf8] = id;
        strings.push_back(bytes);
        sources.push_back(utf8);
        return true;
    };
    std::vector<std::vector<std::vector<int>>> refs;
    for (const Table& t : tables) {
        refs.emplace_back();
        for (const auto& entry : t.entries) {
            std::vector<int> r;
            for (const std::string& part : entry) {
                int id = 0;
                if (!idOf(part, id)) {
                    std::fprintf(stderr, "lines_gen: not representable in code page 932: %s\n", part.c_str());
                    return 1;
                }
                r.push_back(id);
            }
            // The pair writer below reads r[1] for each entry, so a missing second line becomes
            // number 0, the empty string.
            if (!t.single && r.size() == 1) r.push_back(0);
            refs.back().push_back(r);
        }
    }

    std::ostringstream out;
    out << "// The script text tables in code page 932, generated from scene/lines.txt.\n"
           "#include \"scene/lines.h\"\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < strings.size(); ++i)
        out << "const char kLine" << i << "[] = " << Escaped(strings[i]) << ";  // " << Comment(sources[i])
            << "\n";
    out << "\n";
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const Table& table = tables[t];
        if (table.single) {
            out << "const char* const " << table.name << "Entries[" << refs[t].size() << "] = {\n";
            for (const auto& r : refs[t]) out << "    kLine" << r[0] << ",\n";
        } else {
            out << "const LinePair " << table.name << "Entries[" << refs[t].size() << "] = {\n";
            for (const auto& r : refs[t]) out << "    {kLine" << r[0] << ", kLine" << r[1] << "},\n";
        }
        out << "};\n\n";
    }
    out << "}  // namespace\n\n";
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const Table& table = tables[t];
        // The number written is the last index, not the count: 5 entries give 4u. The nullptr
        // stands in for the kind of array the table lacks.
        out << "const LineTable " << table.name << " = {" << refs[t].size() - 1 << "u, "
            << (table.single ? "nullptr, " : "") << table.name << "Entries" << (table.single ? "" : ", nullptr")
            << "};\n";
    }

    std::string text = out.str();
    // Only rewrite when the content changes, so that the build does not redo the game library.
    std::ifstream old(argv[2], std::ios::binary);
    // A missing output file reads as empty and so counts as changed.
    std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (previous == text) return 0;
    std::ofstream written(argv[2], std::ios::binary | std::ios::trunc);
    written << text;
    return written ? 0 : 1;
}
