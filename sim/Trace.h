#pragma once
// One ordered record of everything a handler did outside the program: each D2XX call of the
// simulated instrument and each pause of the virtual platform, one line per event, e.g.
//   FT_Write("X", 1) -> 0
//   Sleep(1000)
// Tests compare it with the expected sequence as a whole.

#include <string>
#include <vector>

class Trace {
public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    // All lines joined by '\n', for readable test failures.
    std::string Text() const;

    // Printable ASCII as it stands; '"' and '\\' escaped; CR, LF and TAB as \r \n \t; any other
    // byte as \xHH (two upper-case hex digits).
    static std::string Quote(const std::string& bytes);

private:
    std::vector<std::string> lines_;
};
