#pragma once
// Works the game editor's window as a developer does: reads back the texts a
// frame drew (from the window's draw list, each letter a quad whose texture
// corners are its glyph's), clicks them with the mouse and draws the frames
// in between through the interpreter state, as the full sync does.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "application.h"

namespace Vexa::editor_driver {

// A line of text the last frame drew: its letters, a space wherever the pen
// skipped ahead, and the pen position of each letter. A skip wider than a
// space starts a new piece: a text drawn apart, such as a combo's label
// beside its preview or the next button of a row.
struct DrawnLine {
    std::string text;
    ImVec2 start;
    std::vector<float> x;        // per character of `text`
    std::vector<size_t> pieces;  // where each piece of `text` starts
};

// The lines the last frame drew in the window `name`, in drawing order. Texts
// drawn one after the other on the same baseline join into one line (a
// combo's preview and its label, the buttons of one row).
inline std::vector<DrawnLine> drawnLines(const char* name) {
    std::vector<DrawnLine> lines;
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window == nullptr || !window->Active) return lines;
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    std::map<std::pair<float, float>, const ImFontGlyph*> byCorner;
    for (const ImFontGlyph& glyph : font->Glyphs) {
        if (glyph.Visible) byCorner[{glyph.U0, glyph.V0}] = &glyph;
    }
    const float space = font->FindGlyph(' ')->AdvanceX;
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    float penEnd = 0.0f;
    for (int i = 0; i + 3 < vertices.Size; ++i) {
        const auto found = byCorner.find({vertices[i].uv.x, vertices[i].uv.y});
        if (found == byCorner.end()) continue;
        const ImFontGlyph& glyph = *found->second;
        if (vertices[i + 2].uv.x != glyph.U1 || vertices[i + 2].uv.y != glyph.V1) continue;
        const ImVec2 pen(vertices[i].pos.x - glyph.X0, vertices[i].pos.y - glyph.Y0);
        const bool sameLine = !lines.empty() && std::fabs(pen.y - lines.back().start.y) < 0.5f && pen.x > penEnd - 0.5f;
        if (!sameLine) {
            lines.push_back({std::string(), pen, {}, {0}});
        } else if (pen.x > penEnd + 0.5f) {
            lines.back().text += ' ';
            lines.back().x.push_back(penEnd);
            if (pen.x > penEnd + space + 0.5f) lines.back().pieces.push_back(lines.back().text.size());
        }
        lines.back().text += static_cast<char>(glyph.Codepoint);
        lines.back().x.push_back(pen.x);
        penEnd = pen.x + glyph.AdvanceX;
        i += 3;
    }
    return lines;
}

// Where to click the one piece of text of `window`, shown whole, that reads
// `label`: with `atLineStart` the start of its line, when the label ends the
// line (a combo's preview, an input field's text), else its first letter (a
// checkbox's or a button's label). False when not shown.
inline bool find(const char* window, const std::string& label, ImVec2& at, bool atLineStart) {
    const ImGuiWindow* shown = ImGui::FindWindowByName(window);
    const float height = ImGui::GetFontSize();
    std::vector<ImVec2> found;
    for (const DrawnLine& line : drawnLines(window)) {
        if (line.start.y < shown->InnerRect.Min.y || line.start.y + height > shown->InnerRect.Max.y) continue;
        for (size_t p = 0; p < line.pieces.size(); ++p) {
            const size_t from = line.pieces[p];
            const size_t end = p + 1 < line.pieces.size() ? line.pieces[p + 1] - 1 : line.text.size();
            if (line.text.compare(from, end - from, label) != 0) continue;
            if (atLineStart && end != line.text.size()) continue;
            found.push_back(ImVec2((atLineStart ? line.start.x : line.x[from]) + 2.0f, line.start.y + height * 0.5f));
        }
    }
    if (found.size() > 1) ADD_FAILURE() << label << " is shown " << found.size() << " times";
    if (found.size() != 1) return false;
    at = found[0];
    return true;
}

// Scrolls the editor down from its top until `label` shows whole; where to
// click it (see `find`).
inline ImVec2 reveal(InterpreterState& state, const std::string& label, bool atLineStart) {
    ImGuiWindow* window = ImGui::FindWindowByName("Game editor");
    ImVec2 at(-1.0f, -1.0f);
    for (float scroll = 0.0f; window != nullptr; scroll += 100.0f) {
        ImGui::SetScrollY(window, scroll);
        state.drawGameEditor();
        if (find("Game editor", label, at, atLineStart)) return at;
        if (scroll > window->ScrollMax.y) break;
    }
    ADD_FAILURE() << label << " is not shown";
    return at;
}

// A left click: pressed for one frame of the window, released in the next.
inline void click(InterpreterState& state, ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[ImGuiMouseButton_Left] = true;
    state.drawGameEditor();
    io.MouseDown[ImGuiMouseButton_Left] = false;
    state.drawGameEditor();
}

// Clicks the checkbox or button `label`.
inline void press(InterpreterState& state, const std::string& label) { click(state, reveal(state, label, false)); }

// Opens the combo `label` and chooses `entry`; the frame of the choice is the
// last one drawn.
inline void choose(InterpreterState& state, const std::string& label, const std::string& entry) {
    click(state, reveal(state, label, true));
    // The list takes its size in the frames after it opened.
    for (int frame = 0; frame < 2; ++frame) state.drawGameEditor();
    ImVec2 at(-1.0f, -1.0f);
    EXPECT_TRUE(find("##Combo_00", entry, at, false)) << entry;
    click(state, at);
}

// Types `text` into the input field `label` (its old text selected by the click).
inline void type(InterpreterState& state, const std::string& label, const std::string& text) {
    click(state, reveal(state, label, true));
    for (const char letter : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(letter));
    state.drawGameEditor();
}

// Shows the tab `name` from the next frame on.
inline void showTab(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName("Game editor");
    ASSERT_NE(window, nullptr);
    ImGuiTabBar* bar = ImGui::GetCurrentContext()->TabBars.GetByKey(window->GetID("##tabs"));
    ASSERT_NE(bar, nullptr);
    for (ImGuiTabItem& tab : bar->Tabs) {
        if (std::strcmp(bar->GetTabName(&tab), name) == 0) bar->NextSelectedTabId = tab.ID;
    }
}

// Opens the inspector with the window at the top left of the display.
inline void openEditor(InterpreterState& state, Application& app, ImVec2 size) {
    app.handleDebugKey(0);
    state.drawGameEditor();
    ImGui::SetWindowPos("Game editor", ImVec2(0.0f, 0.0f));
    ImGui::SetWindowSize("Game editor", size);
    state.drawGameEditor();
}

}  // namespace Vexa::editor_driver
