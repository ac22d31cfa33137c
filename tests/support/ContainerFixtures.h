#pragma once
// The table of the container fixtures (tests/data/containers/expected.tsv):
// each file, the tag that names it ("-" for none, "ask" for a question) and
// the artist and title it gives.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillow::test {

struct ContainerFixture {
    std::string file;
    std::string tag;
    std::string artist;
    std::string title;
};

// The rows of `folder`'s expected.tsv, comment and empty lines left out.
inline std::vector<ContainerFixture> ContainerFixtureRows(const std::string& folder) {
    std::ifstream in(folder + "expected.tsv");
    std::vector<ContainerFixture> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, '\t')) cells.push_back(cell);
        cells.resize(4);
        rows.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    return rows;
}

}  // namespace quillow::test
