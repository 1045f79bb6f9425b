// Renders the user guide for the program at build time: every page GUIDE/NAME.md (CommonMark with
// tables) to
// OUT/guide/NAME.html, the pictures the pages show copied beside them, the list of pages
// OUT/guide/pages.tsv (name, title, windows; the contents page first, then the pages in the order
// it links them, then the rest by name) and the resource list OUT/guide.qrc.
//
// Fails (exit status 1, one line per fault) when a page links to a page or picture that does not
// exist in the guide's folder, has no "# Title" line, or names a window another page names too:
// a guide with a broken link does not build.
//
// Usage: render_guide GUIDE_DIR OUT_DIR

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kContentsPage = "index";

struct Page
{
    std::string name; // file name without ".md"
    std::string title;
    std::vector<std::string> windows;
    std::vector<std::string> linkedPages; // in the order the page links them
    std::string html;
};

std::vector<std::string> g_faults;

void fault(const fs::path& file, int line, const std::string& text)
{
    g_faults.push_back(file.filename().string() + ":" + std::to_string(line) + ": " + text);
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

std::string percentDecoded(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// A link with a scheme (https:, mailto:) or to a place on the same page leaves the guide.
bool isOutsideLink(const std::string& url)
{
    if (url.empty() || url[0] == '#')
        return true;
    static const std::regex scheme("^[A-Za-z][A-Za-z0-9+.-]*:");
    return std::regex_search(url, scheme);
}

// The line of a node in its page; an inline node the parser gave no position has its block's.
int lineOf(cmark_node* node)
{
    for (; node; node = cmark_node_parent(node))
        if (const int line = cmark_node_get_start_line(node); line > 0)
            return line;
    return 1;
}

std::string textOf(cmark_node* node)
{
    std::string text;
    cmark_iter* iter = cmark_iter_new(node);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* current = cmark_iter_get_node(iter);
        if (event != CMARK_EVENT_ENTER)
            continue;
        const cmark_node_type type = cmark_node_get_type(current);
        if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE)
            text += cmark_node_get_literal(current);
        else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK)
            text += ' ';
    }
    cmark_iter_free(iter);
    return text;
}

std::string htmlEscaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Reads one page, checks its links and pictures against the guide's folder and renders it.
// Local files the page refers to (pictures, other files) are added to `files`.
Page renderPage(const fs::path& guide, const fs::path& file, std::set<std::string>& files)
{
    Page page;
    page.name = file.stem().string();
    const std::string source = readFile(file);

    // The windows the page describes: "<!-- окна: TForm1 TForm5 -->" (the line after the title).
    static const std::regex windowsLine("<!--\\s*окна:([^>]*)-->");
    if (std::smatch match; std::regex_search(source, match, windowsLine)) {
        std::string list = match[1].str();
        std::replace(list.begin(), list.end(), ',', ' ');
        std::istringstream names(list);
        for (std::string name; names >> name;)
            page.windows.push_back(name);
    }

    // Pipe tables are the one extension of CommonMark the pages use.
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension("table"));
    cmark_parser_feed(parser, source.data(), source.size());
    cmark_node* document = cmark_parser_finish(parser);
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_HEADING && cmark_node_get_heading_level(node) == 1 && page.title.empty())
            page.title = textOf(node);
        if (type != CMARK_NODE_LINK && type != CMARK_NODE_IMAGE)
            continue;
        const char* rawUrl = cmark_node_get_url(node);
        const std::string url = rawUrl ? rawUrl : "";
        if (isOutsideLink(url)) {
            if (type == CMARK_NODE_IMAGE)
                fault(file, lineOf(node), "picture outside the guide: " + url);
            continue;
        }
        const size_t hash = url.find('#');
        const std::string target = percentDecoded(url.substr(0, hash));
        const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
        const fs::path relative = fs::path(target).lexically_normal();
        const bool inside = !relative.empty() && relative.is_relative() && *relative.begin() != "..";
        const bool exists = inside && fs::is_regular_file(guide / relative);
        if (!exists) {
            fault(file, lineOf(node),
                  std::string(type == CMARK_NODE_IMAGE ? "missing picture: " : "missing page: ") + url);
            continue;
        }
        if (type == CMARK_NODE_LINK && relative.extension() == ".md") {
            page.linkedPages.push_back(relative.stem().string());
            const std::string html = (relative.parent_path() / relative.stem()).string() + ".html" + fragment;
            cmark_node_set_url(node, html.c_str());
        } else {
            files.insert(relative.generic_string());
        }
    }
    cmark_iter_free(iter);

    if (page.title.empty())
        fault(file, 1, "the page has no \"# Title\" line");
    char* body = cmark_render_html(document, CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser));
    page.html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + htmlEscaped(page.title) +
                "</title></head>\n<body>\n" + body + "</body></html>\n";
    std::free(body);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return page;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: render_guide GUIDE_DIR OUT_DIR\n";
        return 2;
    }
    cmark_gfm_core_extensions_ensure_registered();
    const fs::path guide = argv[1];
    const fs::path out = argv[2];
    if (!fs::is_directory(guide)) {
        std::cerr << "render_guide: no guide folder " << guide << "\n";
        return 2;
    }

    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(guide))
        if (entry.is_regular_file() && entry.path().extension() == ".md")
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());

    std::set<std::string> files;
    std::map<std::string, Page> pages;
    std::map<std::string, std::string> pageOfWindow;
    for (const fs::path& source : sources) {
        Page page = renderPage(guide, source, files);
        for (const std::string& window : page.windows) {
            const auto [other, added] = pageOfWindow.emplace(window, page.name);
            if (!added)
                fault(source, 1, "window " + window + " is already described by " + other->second + ".md");
        }
        pages.emplace(page.name, std::move(page));
    }
    if (!g_faults.empty()) {
        for (const std::string& line : g_faults)
            std::cerr << guide.string() << "/" << line << "\n";
        return 1;
    }

    // The contents page first, then the pages in the order it links them, then the rest.
    std::vector<std::string> order;
    auto place = [&](const std::string& name) {
        if (pages.count(name) && std::find(order.begin(), order.end(), name) == order.end())
            order.push_back(name);
    };
    place(kContentsPage);
    if (pages.count(kContentsPage))
        for (const std::string& name : pages.at(kContentsPage).linkedPages)
            place(name);
    for (const auto& [name, page] : pages)
        place(name);

    const fs::path rendered = out / "guide";
    std::error_code error;
    fs::remove_all(rendered, error);
    fs::create_directories(rendered);
    std::string list;
    std::string qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/guide\">\n";
    auto addResource = [&](const std::string& alias, const fs::path& path) {
        qrc += "  <file alias=\"" + htmlEscaped(alias) + "\">" + htmlEscaped(fs::absolute(path).string()) + "</file>\n";
    };
    bool written = true;
    for (const std::string& name : order) {
        const Page& page = pages.at(name);
        written = writeFile(rendered / (name + ".html"), page.html) && written;
        addResource(name + ".html", rendered / (name + ".html"));
        std::string windows;
        for (const std::string& window : page.windows)
            windows += (windows.empty() ? "" : " ") + window;
        list += name + "\t" + page.title + "\t" + windows + "\n";
    }
    for (const std::string& file : files) {
        fs::create_directories((rendered / file).parent_path());
        fs::copy_file(guide / file, rendered / file, fs::copy_options::overwrite_existing, error);
        written = !error && written;
        addResource(file, rendered / file);
    }
    written = writeFile(rendered / "pages.tsv", list) && written;
    addResource("pages.tsv", rendered / "pages.tsv");
    qrc += "</qresource>\n</RCC>\n";
    written = writeFile(out / "guide.qrc", qrc) && written;
    if (!written) {
        std::cerr << "render_guide: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
