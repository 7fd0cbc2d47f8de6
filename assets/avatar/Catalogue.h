#pragma once
#include <string>
#include <vector>

namespace tovira::assets {

// The catalogue served as material.json: one line per (category word, sex), each one
// JSON object whose item fields are all texts. Lines are joined by LF, no final LF.
class Catalogue {
public:
    struct Item {
        std::string name;
        std::string title;
        std::string itemType;  // S + word, or "shinei"
        std::string bigtype;   // "model", "glasses", "motion", "background"
        std::string src;       // thumbnail file name, "" for none
    };
    struct Line {
        std::string type;
        char sex;
        std::vector<Item> items;
    };

    static std::vector<Line> lines();
    static std::string text(const std::vector<Line>& lines);
};

}  // namespace tovira::assets
