// The red notice box of the reply road (rows 10-14), and its Y/N question.
#pragma once
#include <string>

// The line (and a second one under it when given) centred in the box, cut
// to the box's width; waits for a key. The box stays on the screen.
void reply_notice(const std::string& line, const std::string& second = {});

// The question in the box; true for Y, false for N or ESC (other keys are
// ignored). The box stays on the screen.
bool ask_yes_no(const std::string& question);
