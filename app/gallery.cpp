// The gallery: every file under DIR rendered by `render` (the picture, a thumbnail, the text,
// the playback of a piece longer than a screen), then an index of thumbnails and a page a
// piece, with relative links only and no script. Renders skip what is up to date, and a page
// is written only when its text changes, so a second run redoes only what changed.
#include "app/gallery.h"
#include "app/render_command.h"
#include "pc/sauce.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

// A piece longer than this plays over its own screen (40 columns by 24 rows of cells): it
// animates, and gets its playback as a GIF.
constexpr uint64_t ANIMATION_BYTES = 40 * 24;

const char* USAGE =
    "usage: glyphex gallery DIR -o SITE/ [-j N] [--force]\n"
    "\n"
    "Renders every file under DIR (its sub-folders too) and writes a static site into SITE:\n"
    "index.html, a thumbnail of each piece with its SAUCE title or its name, and a page a\n"
    "piece with its whole picture and text (the rows that scrolled off the screen too), its\n"
    "playback (a GIF, for a piece longer than one screen of 960 bytes) and its SAUCE\n"
    "fields. Relative links only, no script: the site opens from disk. A second run renders\n"
    "only the pieces that are newer than their pictures (--force: all of them), and\n"
    "rewrites only pages that changed.\n"
    "\n"
    "  -o SITE/     the site's folder (made when it is not there)\n"
    "  -j N         render N pieces at once (default: the number of cores)\n"
    "  --force      render every piece again\n"
    "  --help       show this text\n";

int gallery_error(const std::string& message) {
    std::fprintf(stderr, "glyphex gallery: %s\n(glyphex gallery --help shows the options)\n",
                 message.c_str());
    return 2;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A relative path as a link: each byte outside the unreserved set percent-encoded, the
// slashes kept.
std::string link(const std::string& path) {
    std::string out;
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Write path when its text differs from what is there; false with a message on failure.
bool write_if_changed(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream old;
        old << in.rdbuf();
        if (old.str() == text) return true;
    }
    std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "glyphex gallery: %s: could not write\n", temp.c_str());
            return false;
        }
    }
    std::error_code e;
    fs::rename(temp, path, e);
    if (e) {
        std::fprintf(stderr, "glyphex gallery: %s: %s\n", path.c_str(), e.message().c_str());
        return false;
    }
    return true;
}

// `glyphex render` with these arguments, in this process.
int render(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return render_main(int(args.size()), argv.data());
}

struct Piece {
    std::string rel; // the path under DIR
    SauceScan sauce;
    bool animated = false;
};

const char* PAGE_STYLE =
    "body{margin:0;padding:24px;background:#111;color:#ddd;font-family:sans-serif}\n"
    "a{color:#9cf}h1{font-size:20px}\n"
    ".grid{display:flex;flex-wrap:wrap;gap:16px}\n"
    ".grid a{display:block;width:320px;text-decoration:none}\n"
    ".grid img{display:block;width:320px;image-rendering:pixelated}\n"
    ".grid span{display:block;padding:4px 0;overflow:hidden;text-overflow:ellipsis;"
    "white-space:nowrap}\n"
    "img.full{image-rendering:pixelated;max-width:100%}\n"
    "dl dt{float:left;clear:left;width:7em;color:#888}dl dd{margin:0 0 0 7em}\n";

std::string page_head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escaped(title) + "</title>\n<style>\n" + PAGE_STYLE + "</style>\n</head>\n<body>\n";
}

std::string shown_name(const Piece& p) {
    return p.sauce.found && !p.sauce.record.title.empty() ? p.sauce.record.title : p.rel;
}
} // namespace

int gallery_main(int argc, char** argv) {
    std::string dir, site, jobs;
    bool force = false;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "-o" || a == "--output") {
            if (i + 1 >= argc || !*argv[i + 1]) return gallery_error("-o needs a folder");
            site = argv[++i];
        } else if (a == "-j" || a == "--jobs") {
            if (i + 1 >= argc) return gallery_error("-j needs a number");
            jobs = argv[++i];
        } else if (a == "--force") {
            force = true;
        } else if (!a.empty() && a[0] == '-') {
            return gallery_error("unknown option '" + a + "'");
        } else if (dir.empty()) {
            dir = a;
        } else {
            return gallery_error("one folder at a time ('" + a + "' too)");
        }
    }
    if (dir.empty()) return gallery_error("no folder of pieces");
    if (site.empty()) return gallery_error("no -o SITE/ to write the site into");
    std::error_code e;
    if (!fs::is_directory(dir, e)) return gallery_error(dir + ": not a folder");
    fs::create_directories(site, e);
    if (e) return gallery_error(site + ": " + e.message());
    fs::path root = fs::weakly_canonical(dir, e), out = fs::weakly_canonical(site, e);
    if (std::mismatch(root.begin(), root.end(), out.begin(), out.end()).first == root.end())
        return gallery_error(site + " is inside " + dir + ": the site goes elsewhere");
    if (site.back() != '/') site += '/';

    // The pictures, thumbnails and texts: render's batches, which skip what is up to date.
    std::vector<std::string> common = {"-r", dir};
    if (!jobs.empty()) common.insert(common.end(), {"-j", jobs});
    if (force) common.push_back("--force");
    int worst = 0;
    auto batch = [&](std::vector<std::string> more) {
        std::vector<std::string> args = common;
        args.insert(args.end(), more.begin(), more.end());
        worst = std::max(worst, render(args));
    };
    for (const char* sub : {"pieces", "thumbs"}) fs::create_directories(site + sub, e);
    // A piece's own page has its whole canvas, the rows that scrolled off included; its
    // thumbnail is the screen it ends on.
    batch({"--canvas", "--format", "png", "-o", site + "pieces/"});
    batch({"--canvas", "--format", "txt", "-o", site + "pieces/"});
    batch({"--format", "png", "--scale", "1", "--no-aspect", "-o", site + "thumbs/"});

    // The pieces, in the order of their paths.
    std::vector<Piece> pieces;
    for (fs::recursive_directory_iterator it(dir, e), end; !e && it != end; it.increment(e)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        Piece p;
        p.rel = it->path().lexically_relative(dir).string();
        std::string error;
        if (!scan_sauce_file(it->path().string(), p.sauce, error)) continue;
        p.animated = p.sauce.art_bytes > ANIMATION_BYTES;
        if (!exists(site + "pieces/" + p.rel + ".png")) continue; // it failed: named above
        pieces.push_back(std::move(p));
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.rel < b.rel; });

    // The playbacks: a GIF for each piece that animates, made again when the piece is newer.
    for (const Piece& p : pieces) {
        if (!p.animated) continue;
        std::string gif = site + "pieces/" + p.rel + ".gif", in = (fs::path(dir) / p.rel).string();
        std::error_code te;
        if (!force && exists(gif) && fs::last_write_time(gif, te) >= fs::last_write_time(in, te))
            continue;
        worst = std::max(worst, render({in, "--format", "gif", "-o", gif}));
    }

    // A page a piece, and the index.
    std::string index = page_head(dir) + "<h1>" + escaped(dir) + "</h1>\n<div class=\"grid\">\n";
    for (const Piece& p : pieces) {
        std::string name = fs::path(p.rel).filename().string();
        std::string up;
        for (std::size_t n = std::count(p.rel.begin(), p.rel.end(), '/') + 1; n > 0; --n)
            up += "../";
        std::string page = page_head(shown_name(p)) + "<p><a href=\"" + up +
                           "index.html\">&larr; all pieces</a></p>\n<h1>" + escaped(shown_name(p)) +
                           "</h1>\n<p><img class=\"full\" src=\"" + link(name) + ".png\" alt=\"" +
                           escaped(shown_name(p)) + "\"></p>\n";
        if (p.animated && exists(site + "pieces/" + p.rel + ".gif"))
            page += "<p>The playback:</p>\n<p><img class=\"full\" src=\"" + link(name) +
                    ".gif\" alt=\"the playback of " + escaped(shown_name(p)) + "\"></p>\n";
        page += "<p><a href=\"" + link(name) + ".txt\">the text</a></p>\n<dl>\n<dt>File</dt><dd>" +
                escaped(p.rel) + "</dd>\n";
        if (p.sauce.found)
            for (const auto& [field, value] : sauce_text_fields(p.sauce.record))
                page += "<dt>" + escaped(field) + "</dt><dd>" + escaped(value) + "</dd>\n";
        page += "</dl>\n</body>\n</html>\n";
        if (!write_if_changed(site + "pieces/" + p.rel + ".html", page)) worst = std::max(worst, 1);
        index += "<a href=\"pieces/" + link(p.rel) + ".html\"><img src=\"thumbs/" + link(p.rel) +
                 ".png\" alt=\"\"><span>" + escaped(shown_name(p)) + "</span></a>\n";
    }
    index += "</div>\n</body>\n</html>\n";
    if (!write_if_changed(site + "index.html", index)) worst = std::max(worst, 1);
    std::fprintf(stderr, "glyphex gallery: %zu pieces in %sindex.html\n", pieces.size(),
                 site.c_str());
    return worst;
}
