// A robot playthrough script cut into its pages and tasks, so that a test can leave tasks out and
// do them later. The script marks each page's start (its page turn) with a "# Page N" comment and
// each task's gestures with a "# Task N" comment; what comes before the first page is the route
// to the level. `dump` lines are left out.
//
//     const Playthrough robot = Playthrough::read(path);
//     scenario::run(robot.route + robot.except({4}) + robot.backTo(7, 2) + robot.page(2));
#pragma once

#include <fstream>
#include <set>
#include <string>
#include <vector>

struct Playthrough {
    struct Step {
        int page = 0;
        int task = 0;  // 0: the page's turn
        std::string text;
    };
    std::string route;
    std::vector<Step> steps;

    static Playthrough read(const std::string& path)
    {
        std::ifstream in(path);
        Playthrough p;
        std::string line;
        Step* current = nullptr;
        int page = 0;
        while (std::getline(in, line)) {
            line.erase(0, line.find_first_not_of(' '));
            if (line.rfind("# Page ", 0) == 0) {
                page = std::stoi(line.substr(7));
                p.steps.push_back({page, 0, ""});
                current = &p.steps.back();
            } else if (line.rfind("# Task ", 0) == 0) {
                p.steps.push_back({page, std::stoi(line.substr(7)), ""});
                current = &p.steps.back();
            } else if (!line.empty() && line[0] != '#' && line.rfind("dump", 0) != 0) {
                (current ? current->text : p.route) += line + "\n";
            }
        }
        return p;
    }

    // Every page turn and every task but those of `without`, in the script's order.
    std::string except(const std::set<int>& without) const
    {
        std::string script;
        for (const Step& s : steps)
            if (s.task == 0 || !without.count(s.task)) script += s.text;
        return script;
    }
    // The tasks of one page, in order.
    std::string page(int number) const
    {
        std::string script;
        for (const Step& s : steps)
            if (s.page == number && s.task != 0) script += s.text;
        return script;
    }
    // The gestures of one task.
    std::string task(int number) const
    {
        for (const Step& s : steps)
            if (s.task == number) return s.text;
        return {};
    }
    // The page turns from the first page up to `number`, with nothing done on the way.
    std::string turnsTo(int number) const
    {
        std::string script;
        for (const Step& s : steps)
            if (s.task == 0 && s.page <= number) script += s.text;
        return script;
    }
    int lastPage() const { return steps.empty() ? 0 : steps.back().page; }
    size_t taskCount() const
    {
        size_t n = 0;
        for (const Step& s : steps) n += s.task != 0;
        return n;
    }
};
