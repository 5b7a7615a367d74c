// Compares our layout with headless Chromium's on the same box trees. Each case is a
// fixed-size positioned root holding markup with inline styles; every element with
// an id is measured relative to the root (border box; the bounding box when
// transformed). The page sets min-width/min-height 0 everywhere, which is our
// initial value for them (Chromium's is auto for flex items).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "test_support.h"

using namespace Rml;

namespace {

struct OracleCase {
    const char* name;
    int width, height;
    const char* markup;
    float tolerance = 0.5f;  // 1 px where text decides a box
};

const OracleCase kCases[] = {
    {"block_stack", 300, 200, "<div id='a' style='height:20px'></div><div id='b' style='height:30px;width:50%'></div>"},
    {"box_edges", 300, 200,
     "<div id='a' style='margin:10px 20px 5px 15px;padding:5px 7px;border:1px solid;border-width:3px 1px 2px "
     "4px;height:10px'></div>"
     "<div id='b' style='height:10px'></div>"},
    {"box_sizing", 300, 200,
     "<div id='a' style='box-sizing:border-box;width:100px;height:50px;padding:10px;border:5px solid'></div>"
     "<div id='b' style='box-sizing:content-box;width:100px;height:50px;padding:10px;border:5px solid'></div>"},
    {"margin_auto_centre", 300, 200, "<div id='a' style='width:100px;height:10px;margin:0 auto'></div>"},
    {"margin_auto_left", 300, 200, "<div id='a' style='width:100px;height:10px;margin-left:auto'></div>"},
    {"min_max_width", 400, 200,
     "<div id='a' style='width:50%;max-width:100px;height:10px'></div><div id='b' "
     "style='width:10%;min-width:120px;height:10px'></div>"},
    {"min_max_height", 300, 300,
     "<div id='a' style='height:50px;min-height:80px'></div><div id='b' style='height:90%;max-height:60px'></div>"},
    {"margin_collapse", 300, 300,
     "<div id='a' style='height:10px;margin-bottom:20px'></div><div id='b' style='height:10px;margin-top:30px'></div>"},
    {"percent_padding", 400, 200,
     "<div id='a' style='padding:5% 10%;height:10px'><div id='b' style='height:10px'></div></div>"},
    {"flex_row_basic", 300, 100,
     "<div id='f' style='display:flex;height:80px'><div id='a' style='width:50px'></div><div id='b' "
     "style='width:60px;height:20px'></div></div>"},
    {"flex_grow", 300, 100,
     "<div id='f' style='display:flex'><div id='a' style='flex-grow:1;height:10px'></div><div id='b' "
     "style='flex-grow:2;width:30px;height:10px'></div></div>"},
    {"flex_shrink", 300, 100,
     "<div id='f' style='display:flex'><div id='a' style='width:200px;flex-shrink:1;height:10px'></div><div id='b' "
     "style='width:200px;flex-shrink:3;height:10px'></div></div>"},
    {"flex_basis_percent", 400, 100,
     "<div id='f' style='display:flex'><div id='a' style='flex:0 0 25%;height:10px'></div><div id='b' style='flex:1 1 "
     "50%;height:10px;padding:0 10px'></div></div>"},
    {"flex_column_fixed", 200, 300,
     "<div id='f' style='display:flex;flex-direction:column;height:200px'><div id='a' style='height:40px'></div><div id='b' "
     "style='flex-grow:1'></div><div id='c' style='height:20px;width:50px'></div></div>"},
    {"flex_column_auto", 200, 300,
     "<div id='f' style='display:flex;flex-direction:column'><div id='a' style='height:40px;margin:5px'></div><div id='b' "
     "style='height:25px;padding:5px'></div></div>"},
    {"justify_center", 300, 100,
     "<div id='f' style='display:flex;justify-content:center'><div id='a' style='width:50px;height:10px'></div><div id='b' "
     "style='width:70px;height:10px'></div></div>"},
    {"justify_end", 300, 100,
     "<div id='f' style='display:flex;justify-content:flex-end'><div id='a' style='width:50px;height:10px'></div><div "
     "id='b' style='width:70px;height:10px'></div></div>"},
    {"justify_between", 300, 100,
     "<div id='f' style='display:flex;justify-content:space-between'><div id='a' style='width:50px;height:10px'></div><div "
     "id='b' style='width:20px;height:10px'></div><div id='c' style='width:70px;height:10px'></div></div>"},
    {"justify_around", 300, 100,
     "<div id='f' style='display:flex;justify-content:space-around'><div id='a' style='width:50px;height:10px'></div><div "
     "id='b' style='width:70px;height:10px'></div></div>"},
    {"justify_evenly", 300, 100,
     "<div id='f' style='display:flex;justify-content:space-evenly'><div id='a' style='width:50px;height:10px'></div><div "
     "id='b' style='width:20px;height:10px'></div><div id='c' style='width:70px;height:10px'></div></div>"},
    {"align_center", 300, 100,
     "<div id='f' style='display:flex;align-items:center;height:100px'><div id='a' "
     "style='width:50px;height:10px'></div><div id='b' style='width:70px;height:30px'></div></div>"},
    {"align_end", 300, 100,
     "<div id='f' style='display:flex;align-items:flex-end;height:100px'><div id='a' "
     "style='width:50px;height:10px'></div><div id='b' style='width:70px;height:30px;margin-bottom:5px'></div></div>"},
    {"align_baseline_boxes", 300, 100,
     "<div id='f' style='display:flex;align-items:baseline'><div id='a' style='width:50px;height:10px'></div><div id='b' "
     "style='width:70px;height:30px;margin-top:4px'></div></div>"},
    {"align_self_mixed", 300, 100,
     "<div id='f' style='display:flex;height:60px'><div id='a' "
     "style='width:50px;align-self:flex-end;height:10px'></div><div id='b' "
     "style='width:50px;align-self:center;height:20px'></div><div id='c' style='width:50px'></div></div>"},
    {"gaps_wrap", 300, 200,
     "<div id='f' style='display:flex;flex-wrap:wrap;row-gap:10px;column-gap:20px;align-content:flex-start;height:150px'>"
     "<div id='a' style='width:120px;height:20px'></div><div id='b' style='width:120px;height:30px'></div><div id='c' "
     "style='width:120px;height:20px'></div></div>"},
    {"wrap_stretch_lines", 300, 200,
     "<div id='f' style='display:flex;flex-wrap:wrap;height:100px'><div id='a' style='width:200px'></div><div id='b' "
     "style='width:200px;height:20px'></div></div>"},
    {"row_reverse", 300, 100,
     "<div id='f' style='display:flex;flex-direction:row-reverse'><div id='a' "
     "style='width:50px;height:10px;margin-right:5px'></div><div id='b' style='width:70px;height:10px'></div></div>"},
    {"column_reverse", 200, 300,
     "<div id='f' style='display:flex;flex-direction:column-reverse;height:200px'><div id='a' "
     "style='height:50px'></div><div id='b' style='height:30px'></div></div>"},
    {"flex_margin_auto_main", 300, 100,
     "<div id='f' style='display:flex'><div id='a' style='width:50px;height:10px'></div><div id='b' "
     "style='width:50px;height:10px;margin-left:auto'></div></div>"},
    {"flex_margin_auto_cross", 300, 100,
     "<div id='f' style='display:flex;height:90px'><div id='a' style='width:50px;height:10px;margin:auto 0'></div><div "
     "id='b' style='width:50px;height:10px;margin-top:auto'></div></div>"},
    {"flex_grow_max", 300, 100,
     "<div id='f' style='display:flex'><div id='a' style='flex-grow:1;max-width:50px;height:10px'></div><div id='b' "
     "style='flex-grow:1;height:10px'></div></div>"},
    {"flex_shrink_min", 300, 100,
     "<div id='f' style='display:flex'><div id='a' style='width:300px;min-width:250px;height:10px'></div><div id='b' "
     "style='width:300px;height:10px'></div></div>"},
    {"nested_flex", 300, 200,
     "<div id='f' style='display:flex;height:150px;padding:10px'><div id='col' "
     "style='display:flex;flex-direction:column;flex:1;justify-content:space-between'>"
     "<div id='a' style='height:20px'></div><div id='b' style='height:30px;width:40px'></div></div><div id='c' "
     "style='width:80px'></div></div>"},
    {"abs_top_left", 300, 200, "<div id='a' style='position:absolute;top:10px;left:20px;width:50px;height:30px'></div>"},
    {"abs_bottom_right", 300, 200,
     "<div id='a' style='position:absolute;bottom:10px;right:20px;width:50px;height:30px;margin:3px'></div>"},
    {"abs_stretch_insets", 300, 200,
     "<div id='a' style='position:absolute;top:10px;bottom:20px;left:30px;right:40px;padding:5px'></div>"},
    {"abs_margin_auto_centre", 300, 200,
     "<div id='a' style='position:absolute;top:0;bottom:0;left:0;right:0;width:100px;height:50px;margin:auto'></div>"},
    {"abs_percent", 400, 200, "<div id='a' style='position:absolute;top:10%;left:25%;width:50%;height:20%'></div>"},
    {"abs_in_padded_parent", 300, 200,
     "<div id='p' style='position:relative;margin:10px;padding:15px;border:5px solid;height:100px'><div id='a' "
     "style='position:absolute;top:0;left:0;width:10px;height:10px'></div></div>"},
    {"relative_offset", 300, 200,
     "<div id='a' style='position:relative;top:10px;left:-5px;height:20px'></div><div id='b' style='height:20px'></div>"},
    {"scroll_top", 200, 200,
     "<div id='s' data-scroll-top='70' style='height:100px;overflow:auto'><div id='a' style='height:80px'></div><div id='b' "
     "style='height:80px'></div><div id='c' style='height:80px'></div></div>"},
    {"scroll_left", 200, 200,
     "<div id='s' data-scroll-left='30' style='width:100px;height:50px;overflow:scroll;display:flex'><div id='a' "
     "style='flex:0 0 80px'></div><div id='b' style='flex:0 0 80px'></div></div>"},
    {"transform_translate_percent", 300, 200,
     "<div id='a' style='width:100px;height:40px;transform:translate(50%, 10px)'></div>"},
    {"transform_rotate", 300, 200, "<div id='a' style='width:100px;height:40px;margin:50px;transform:rotate(90deg)'></div>"},
    {"transform_scale", 300, 200,
     "<div id='p' style='width:100px;height:40px;margin:20px;transform:scale(2)'><div id='a' "
     "style='width:10px;height:10px'></div></div>"},
    {"abs_shrink_to_fit", 300, 200,
     "<div id='a' style='position:absolute;left:10px;top:10px;padding:4px'><div id='b' "
     "style='width:60px;height:20px'></div></div>"},
    {"abs_static_position", 300, 200,
     "<div id='p' style='padding:20px'><div id='x' style='height:15px'></div><div id='a' "
     "style='position:absolute;width:10px;height:10px'></div></div>"},
    {"flex_column_align_center", 300, 200,
     "<div id='f' style='display:flex;flex-direction:column;align-items:center'><div id='a' style='padding:5px'><div id='b' "
     "style='width:40px;height:10px'></div></div></div>"},
    {"wrap_align_content_center", 300, 200,
     "<div id='f' style='display:flex;flex-wrap:wrap;align-content:center;height:150px'><div id='a' "
     "style='width:120px;height:20px'></div>"
     "<div id='b' style='width:120px;height:30px'></div><div id='c' style='width:120px;height:20px'></div></div>"},
    {"flex_container_edges", 300, 200,
     "<div id='f' style='display:flex;padding:10px;border:2px solid;margin:3px'><div id='a' "
     "style='width:30px;height:20px'></div><div id='b' style='width:30px;height:45px'></div></div>"},
    {"percent_height_indefinite", 300, 200,
     "<div id='p'><div id='a' style='height:50%'><div id='b' style='height:10px'></div></div></div>"},
};

// Pieces of the UI's own pages, with text in one font file shared with Chromium.
const OracleCase kPageCases[] = {
    // A carousel row in a scrolling box, scrolled to its end: the row's items
    // overflow the row and can be scrolled to.
    {"carousel_in_scroller", 300, 200,
     "<div id='s' data-scroll-left='1000' style='width:200px;height:80px;overflow:auto;padding:6px'>"
     "<div id='row' style='display:flex;height:50px;column-gap:10px'><div id='a' style='flex:0 0 100px'></div>"
     "<div id='b' style='flex:0 0 100px'></div><div id='c' style='flex:0 0 100px'></div></div></div>"},
    // A list scrolled to its end: a child's overflowing content counts, content
    // inside a clipping child does not.
    {"nested_overflow_scrolled", 300, 200,
     "<div id='s' data-scroll-top='1000' style='height:100px;overflow:auto'><div id='p' style='height:40px'>"
     "<div id='a' style='height:150px;width:50px'></div></div><div id='q' style='height:20px;overflow:hidden'>"
     "<div id='b' style='height:500px'></div></div></div>"},
    // A centred modal frame held back by max-width, and one too wide to centre.
    {"modal_max_width_centre", 600, 300,
     "<div id='m' style='max-width:400px;margin:20px auto;padding:10px;border:2px solid'><div id='t' "
     "style='height:30px'></div></div>"
     "<div id='w' style='width:700px;height:10px;margin:0 auto'></div>"},
    {"modal_percent_max_width", 500, 200,
     "<div id='m' style='max-width:60%;min-width:100px;margin-left:auto;margin-right:auto;height:40px'></div>"},
    // Long labels at 12 px and 40 px, measured by boxes that shrink to them.
    {"long_label_12px", 1200, 100,
     "<div id='a' style='display:inline-block;font-size:12px;line-height:16px'>"
     "Pause the game while the window is in the background, and resume it on return.</div>",
     1.0f},
    {"long_label_40px", 1200, 100,
     "<div id='a' style='display:inline-block;font-size:40px;line-height:48px'>Yaw, Tilt AV Volume, Wave Type</div>", 1.0f},
    {"label_in_flex_row", 1000, 100,
     "<div id='f' style='display:flex;font-size:12px;line-height:16px'><div id='l'>Texture pack: Very Long Tattered Waving "
     "Flag Pack</div>"
     "<div id='v' style='width:40px;height:10px'></div></div>",
     1.0f},
    // A footer with two padded buttons shrinking into a row keeps their padding.
    {"footer_buttons_shrink", 300, 100,
     "<div id='f' style='display:flex'><div id='a' style='width:200px;padding:0 30px;height:20px'></div>"
     "<div id='b' style='width:200px;padding:0 5px;border:0 solid;border-width:0 3px;height:20px'></div></div>"},
    {"footer_buttons_shrink_border_box", 300, 100,
     "<div id='f' style='display:flex'><div id='a' style='box-sizing:border-box;width:220px;padding:0 "
     "40px;height:20px'></div>"
     "<div id='b' style='box-sizing:border-box;width:180px;padding:0 10px;height:20px;flex-shrink:2'></div></div>"},
    // Inline-block buttons beside a two-line one: each sits on its last line; one
    // that clips, or has no text, on its bottom margin edge.
    {"inline_block_buttons", 600, 200,
     "<div id='p' style='font-size:16px;line-height:20px'><div id='a' style='display:inline-block;padding:4px'>Apply</div> "
     "<div id='b' style='display:inline-block;padding:4px;width:70px'>Reset the controls</div> "
     "<div id='c' style='display:inline-block;padding:2px;height:30px;width:40px;overflow:hidden'>Back</div> "
     "<div id='d' style='display:inline-block;width:20px;height:10px;margin-bottom:3px'></div></div>",
     1.0f},
    // An absolutely placed badge in a centred flex box (no insets): placed as the
    // box's only item would be.
    {"badge_in_centred_flex", 300, 200,
     "<div id='f' "
     "style='display:flex;justify-content:center;align-items:center;position:relative;width:200px;height:100px;padding:5px'>"
     "<div id='badge' style='position:absolute;width:20px;height:10px'></div><div id='x' "
     "style='width:50px;height:20px'></div></div>"},
    {"badge_in_column_flex_end", 300, 200,
     "<div id='f' "
     "style='display:flex;flex-direction:column;justify-content:flex-end;align-items:center;position:relative;height:100px'>"
     "<div id='badge' style='position:absolute;width:20px;height:10px;margin:2px;align-self:flex-end'></div>"
     "<div id='badge2' style='position:absolute;top:5px;width:30px;height:10px'></div></div>"},
    {"badge_in_reversed_row", 300, 200,
     "<div id='f' "
     "style='display:flex;flex-direction:row-reverse;justify-content:space-between;align-items:flex-end;position:relative;"
     "height:60px'>"
     "<div id='badge' style='position:absolute;width:20px;height:10px'></div></div>"},
    // Highlighted spans: their own font, padding and borders make their boxes, and
    // their horizontal margins lie outside them.
    {"highlighted_spans", 600, 100,
     "<div id='p' style='font-size:16px;line-height:24px'>Press <span id='k' style='padding:2px 6px;border:1px "
     "solid;margin:0 4px'>Start</span>"
     " to <span id='h' style='font-size:24px;padding:3px 0'>continue</span> now</div>",
     1.0f},
    // Icon pills: an inline flex box's baseline is its first item's (the icon's
    // bottom edge when it has no text).
    {"icon_pills", 600, 100,
     "<div id='p' style='font-size:16px;line-height:20px'>Mods <div id='pill' "
     "style='display:inline-flex;align-items:flex-start;padding:2px 6px'>"
     "<div id='icon' style='width:12px;height:30px'></div><div id='n'>3</div></div> enabled "
     "<div id='pill2' style='display:inline-flex;padding:2px'><div id='n2' style='padding:3px'>On</div><div id='icon2' "
     "style='width:12px;height:30px'></div></div></div>",
     1.0f},
};

using Rects = std::map<std::string, std::array<float, 4>>;

// Cases to compare, with the font file that both sides use for text (none: no text).
struct CaseSet {
    const OracleCase* cases;
    size_t count;
    std::string font_file;
};

std::string PageFor(const CaseSet& set) {
    std::ostringstream html;
    html << "<!DOCTYPE html><html><head><style>body{margin:0} *{min-width:0;min-height:0;box-sizing:content-box}"
            " .case{position:relative;overflow:hidden;margin-bottom:10px} ::-webkit-scrollbar{width:0;height:0}";
    if (!set.font_file.empty())
        html << " @font-face{font-family:OracleSans;src:url('file://" << set.font_file
             << "')} .case{font-family:OracleSans;font-size:16px;line-height:20px}";
    html << "</style></head><body>";
    for (size_t i = 0; i < set.count; ++i)
        html << "<div class='case' id='case" << i << "' style='width:" << set.cases[i].width
             << "px;height:" << set.cases[i].height << "px'>" << set.cases[i].markup << "</div>";
    html << "<pre id='out'></pre><script>"
            "function measure(){const lines=[];"
            "document.querySelectorAll('[data-scroll-top]').forEach(e=>e.scrollTop=+e.dataset.scrollTop);"
            "document.querySelectorAll('[data-scroll-left]').forEach(e=>e.scrollLeft=+e.dataset.scrollLeft);"
            "document.querySelectorAll('.case').forEach((c,i)=>{const r=c.getBoundingClientRect();"
            "c.querySelectorAll('[id]').forEach(e=>{const b=e.getBoundingClientRect();"
            "lines.push(c.id+' '+e.id+' '+(b.left-r.left)+' '+(b.top-r.top)+' '+b.width+' '+b.height);});});"
            "document.getElementById('out').textContent='BEGIN\\n'+lines.join('\\n')+'\\nEND';}";
    // Measured once the font has loaded (at once when there is no text).
    html << (set.font_file.empty() ? "measure();" : "document.fonts.load('16px OracleSans').then(measure);");
    html << "</script></body></html>";
    return html.str();
}

bool FirstLineOf(const std::string& cmd, std::string& line) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char buffer[512] = {};
    bool found = fgets(buffer, sizeof(buffer), p) != nullptr;
    pclose(p);
    if (!found) return false;
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return !line.empty();
}

bool FindChromium(std::string& path) {
    for (const char* candidate : {"chromium", "chromium-browser", "google-chrome"})
        if (FirstLineOf(std::string("command -v ") + candidate + " 2>/dev/null", path)) return true;
    return false;
}

// A font file that Chromium and the UI core can both load, found through fontconfig.
bool FindSharedFont(std::string& path) {
    return FirstLineOf("fc-match -f '%{file}' 'DejaVu Sans:style=Book' 2>/dev/null", path) &&
           std::filesystem::exists(path) && path.size() > 4 && path.substr(path.size() - 4) == ".ttf";
}

std::map<std::string, Rects> RunChromium(const std::string& chromium, const CaseSet& set) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("uicore_oracle_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path page = dir / "cases.html";
    std::ofstream(page) << PageFor(set);
    std::string cmd = "timeout 120 \"" + chromium +
                      "\" --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --force-device-scale-factor=1"
                      " --allow-file-access-from-files --virtual-time-budget=5000"
                      " --window-size=1600,1200 --user-data-dir=\"" +
                      (dir / "profile").string() + "\" --dump-dom \"file://" + page.string() + "\" 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (p) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    std::filesystem::remove_all(dir);
    std::map<std::string, Rects> result;
    size_t begin = out.find("BEGIN\n"), end = out.find("\nEND");
    if (begin == std::string::npos || end == std::string::npos) return result;
    std::istringstream lines(out.substr(begin + 6, end - begin - 6));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string c, id;
        std::array<float, 4> r{};
        if (f >> c >> id >> r[0] >> r[1] >> r[2] >> r[3]) result[c][id] = r;
    }
    return result;
}

Rects RunOurs(const OracleCase& c, bool with_font) {
    Context* context = CreateContext("oracle", {1600, 1200});
    ElementDocument* doc = context->CreateDocument();
    // Scroll bars take no room, as on the reference page.
    StreamMemory sheet(String("div { display: block; } scrollbarvertical { width: 0; } scrollbarhorizontal { height: 0; }"));
    auto container = std::make_shared<StyleSheetContainer>();
    container->LoadStyleSheetContainer(&sheet);
    doc->SetStyleSheetContainer(container);
    // Any family name falls back to the one font loaded.
    doc->SetInnerRML("<div id='case-root' style='position:relative;overflow:hidden;width:" + std::to_string(c.width) +
                     "px;height:" + std::to_string(c.height) + "px" +
                     (with_font ? ";font-family:OracleSans;font-size:16px;line-height:20px" : "") + "'>" + c.markup +
                     "</div>");
    doc->Show();
    context->Update();
    Element* root = doc->GetElementById("case-root");
    ElementList scrollers;
    doc->QuerySelectorAll(scrollers, "[data-scroll-top]");
    for (Element* s : scrollers) s->SetScrollTop(s->GetAttribute<float>("data-scroll-top", 0));
    scrollers.clear();
    doc->QuerySelectorAll(scrollers, "[data-scroll-left]");
    for (Element* s : scrollers) s->SetScrollLeft(s->GetAttribute<float>("data-scroll-left", 0));
    context->Update();

    Rects rects;
    Vector2f origin = root->GetAbsoluteOffset(BoxArea::Border);
    std::function<void(Element*)> walk = [&](Element* e) {
        for (int i = 0; i < e->GetNumChildren(); ++i) {
            Element* child = e->GetChild(i);
            if (!child->GetId().empty()) {
                Vector2f pos = child->GetAbsoluteOffset(BoxArea::Border);
                Vector2f size = child->GetBox().GetSize(BoxArea::Border);
                const ElementLayout& L = child->GetLayoutState();
                if (L.has_transform) {
                    Vector2f corners[4] = {pos, pos + Vector2f(size.x, 0), pos + Vector2f(0, size.y), pos + size};
                    float l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
                    for (Vector2f p : corners) {
                        Vector2f q = L.transform.TransformPoint(p);
                        l = std::min(l, q.x);
                        t = std::min(t, q.y);
                        r = std::max(r, q.x);
                        b = std::max(b, q.y);
                    }
                    rects[child->GetId()] = {l - origin.x, t - origin.y, r - l, b - t};
                } else {
                    rects[child->GetId()] = {pos.x - origin.x, pos.y - origin.y, size.x, size.y};
                }
            }
            walk(child);
        }
    };
    walk(root);
    RemoveContext("oracle");
    return rects;
}

// Lays out every case both ways and compares each measured element; returns the
// number of rectangles compared.
int CompareWithChromium(const std::string& chromium, const CaseSet& set) {
    uicore_test::RecordingSystemInterface system;
    SetSystemInterface(&system);
    Initialise();
    if (!set.font_file.empty()) {
        EXPECT_TRUE(LoadFontFace(set.font_file));
    }
    std::map<std::string, Rects> expected = RunChromium(chromium, set);
    EXPECT_FALSE(expected.empty()) << "Chromium produced no measurements";
    system.messages.clear();
    int compared = 0;
    for (size_t i = 0; i < set.count && !expected.empty(); ++i) {
        const OracleCase& c = set.cases[i];
        Rects ours = RunOurs(c, !set.font_file.empty());
        const Rects& theirs = expected["case" + std::to_string(i)];
        EXPECT_FALSE(theirs.empty()) << c.name;
        for (const auto& [id, r] : theirs) {
            auto it = ours.find(id);
            if (it == ours.end()) {
                ADD_FAILURE() << c.name << ": no element " << id;
                continue;
            }
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(it->second[k], r[k], c.tolerance)
                    << c.name << " #" << id << " "
                    << "xywh"[k] << " (ours " << it->second[0] << "," << it->second[1] << " " << it->second[2] << "x"
                    << it->second[3] << "; chromium " << r[0] << "," << r[1] << " " << r[2] << "x" << r[3] << ")";
            ++compared;
        }
    }
    EXPECT_TRUE(system.messages.empty()) << system.messages.front();
    Shutdown();
    return compared;
}

TEST(LayoutOracle, MatchesChromiumWithinHalfAPixel) {
    std::string chromium;
    if (!FindChromium(chromium))
        GTEST_SKIP() << "Chromium is not installed (scripts/setup.sh installs it); layout oracle skipped";
    ASSERT_GE(std::size(kCases), 30u);
    EXPECT_GT(CompareWithChromium(chromium, {kCases, std::size(kCases), ""}), 60);
}

TEST(LayoutOracle, UiPagePiecesMatchChromium) {
    std::string chromium, font;
    if (!FindChromium(chromium))
        GTEST_SKIP() << "Chromium is not installed (scripts/setup.sh installs it); layout oracle skipped";
    if (!FindSharedFont(font)) GTEST_SKIP() << "no DejaVu Sans font file (fonts-dejavu-core) for the text cases";
    EXPECT_GT(CompareWithChromium(chromium, {kPageCases, std::size(kPageCases), font}), 40);
}

}  // namespace
