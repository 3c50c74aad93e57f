// The pictures' encoder and the choice of protocol, on chafa: built into
// the pictures module, which the terminal host opens at the first picture.
#include <chafa.h>
#include <zlib.h>

#include <algorithm>

#include "core/cp437.h"
#include "platform/terminal/quadrant_cells.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_pictures.h"

namespace termpic {

using termcolor::Depth;

namespace {

// chafa's terminal database over the given variables (it reads TERM,
// TERM_PROGRAM, COLORTERM, VTE_VERSION and the like from them).
ChafaTermInfo* detectTermInfo(const Environment& env) {
  std::vector<char*> envp;
  for (const std::string& v : env.variables) envp.push_back(const_cast<char*>(v.c_str()));
  envp.push_back(nullptr);
  return chafa_term_db_detect(chafa_term_db_get_default(), envp.data());
}

}  // namespace

Choice chooseFromEnvironment(const Environment& env, bool& needsQuestion) {
  Choice c;
  c.depth = env.depth;
  if (env.depth != Depth::Mono && termcolor::announcesDirect(variable(env, "COLORTERM"))) c.depth = Depth::Direct;

  needsQuestion = questionNeeded(env);
  if (parseModeName(variable(env, "VALTAKOURA_PICTURES"), c.mode)) {
    c.forced = true;
    return c;
  }

  c.mode = Mode::Symbols;
  if (!insideMultiplexer(env)) {
    ChafaTermInfo* info = detectTermInfo(env);
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) c.mode = Mode::Kitty;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) c.mode = Mode::Sixel;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) c.mode = Mode::Iterm;
    chafa_term_info_unref(info);
    // Newer than this chafa's database: Ghostty speaks the kitty protocol.
    if (c.mode == Mode::Symbols &&
        (variable(env, "TERM") == "xterm-ghostty" || variable(env, "TERM_PROGRAM") == "ghostty"))
      c.mode = Mode::Kitty;
  }
  return c;
}

Choice choose(const Environment& env, const TerminalReply& reply) {
  bool needsQuestion = false;
  Choice c = chooseFromEnvironment(env, needsQuestion);
  if (!c.forced && c.mode == Mode::Symbols && reply.sixel) c.mode = Mode::Sixel;
  c.depth = answeredDepth(c.depth, reply);
  return c;
}

namespace {

// The page as 320 x 200 RGBA, for chafa to scale to its cells.
std::vector<std::uint8_t> pageImage(const GraphicsPage& page) {
  std::vector<std::uint8_t> image(PagePixels::size() * 4);
  for (std::size_t i = 0; i < PagePixels::size(); ++i) {
    const auto& e = page.palette[page.pixels[i]];
    for (int c = 0; c < 3; ++c) image[i * 4 + static_cast<std::size_t>(c)] = eightBitComponent(e[static_cast<std::size_t>(c)]);
    image[i * 4 + 3] = 255;
  }
  return image;
}

// The palette entry a border round the page is drawn in: the first black
// one, else one the pixels leave unused (to be made black), else the
// darkest (all 256 in use and none black).
struct BorderEntry {
  int index = 0;
  bool madeBlack = false;
};

BorderEntry borderEntry(const GraphicsPage& page) {
  std::array<bool, 256> used{};
  for (const std::uint8_t p : page.pixels) used[p] = true;
  int unused = -1, darkest = 0;
  const auto sum = [&](int i) { return page.palette[i][0] + page.palette[i][1] + page.palette[i][2]; };
  for (int i = 0; i < 256; ++i) {
    if (sum(i) == 0) return {i, false};
    if (unused < 0 && !used[i]) unused = i;
    if (sum(i) < sum(darkest)) darkest = i;
  }
  return unused >= 0 ? BorderEntry{unused, true} : BorderEntry{darkest, false};
}

// The page as sixels of a width x height image whose shown part is
// shownWidth x shownHeight at its centre, the border round it black.
// Every pixel of the raster is drawn: a terminal shows one left undrawn
// in a background of its own (mlterm's is white). Written here rather
// than by chafa: each colour register holds one of the picture's own
// colours, so every pixel comes out exact, where chafa makes a palette of
// its own for the scaled image every frame, folding rarer colours
// together (a tenth of the lake's pixels more than 3 off) and taking over
// 40 ms a frame of the colour shift at four times the size.
std::string sixelImage(const GraphicsPage& page, int width, int height, int shownWidth, int shownHeight) {
  const int x0 = (width - shownWidth) / 2;
  const int y0 = (height - shownHeight) / 2;
  const BorderEntry border = borderEntry(page);
  // Runs of output columns that show the same source column; -1 is the
  // border.
  struct Span {
    int source;
    int width;
  };
  std::vector<Span> spans;
  if (x0 > 0) spans.push_back({-1, x0});
  for (int x = 0; x < shownWidth; ++x) {
    const int source = x * kGraphicsWidth / shownWidth;
    if (spans.empty() || spans.back().source != source) spans.push_back({source, 1});
    else ++spans.back().width;
  }
  if (width - x0 - shownWidth > 0) spans.push_back({-1, width - x0 - shownWidth});
  // P2 = 1: pixels no colour is drawn in stay as they are.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  std::array<bool, 256> defined{};
  std::vector<std::uint8_t> bits(256 * spans.size());
  std::vector<int> used;
  for (int band = 0; band * 6 < height; ++band) {
    if (band > 0) out += "-";
    // Each of the band's rows: the page's row, the border (nullptr), or
    // past the raster's last row.
    std::array<const std::uint8_t*, 6> rows{};
    std::array<bool, 6> inRaster{};
    for (int r = 0; r < 6; ++r) {
      const int y = band * 6 + r;
      inRaster[r] = y < height;
      rows[r] = y >= y0 && y < y0 + shownHeight
                    ? &page.pixels[static_cast<std::size_t>((y - y0) * kGraphicsHeight / shownHeight) * kGraphicsWidth]
                    : nullptr;
    }
    used.clear();
    for (std::size_t g = 0; g < spans.size(); ++g)
      for (int r = 0; r < 6; ++r) {
        if (!inRaster[r]) continue;
        const int c = rows[r] != nullptr && spans[g].source >= 0 ? rows[r][spans[g].source] : border.index;
        std::uint8_t& b = bits[static_cast<std::size_t>(c) * spans.size() + g];
        if (b == 0 && std::find(used.begin(), used.end(), c) == used.end()) used.push_back(c);
        b |= static_cast<std::uint8_t>(1 << r);
      }
    for (const int c : used) {
      if (!defined[c]) {
        const auto percent = [&](int channel) {
          const std::uint8_t sixBit = c == border.index && border.madeBlack ? 0 : page.palette[c][channel];
          return std::to_string((eightBitComponent(sixBit) * 100 + 127) / 255);
        };
        out += "#" + std::to_string(c) + ";2;" + percent(0) + ";" + percent(1) + ";" + percent(2);
        defined[c] = true;
      }
      out += "#" + std::to_string(c);
      // Every colour of the band starts at its left edge ($ returns there).
      int run = 0;
      char runChar = '?';
      const auto flush = [&] {
        if (run >= 4) out += "!" + std::to_string(run) + runChar;
        else out.append(static_cast<std::size_t>(run), runChar);
      };
      std::uint8_t* row = &bits[static_cast<std::size_t>(c) * spans.size()];
      for (std::size_t g = 0; g < spans.size(); ++g) {
        const char ch = static_cast<char>(63 + row[g]);
        row[g] = 0;
        if (ch == runChar) {
          run += spans[g].width;
        } else {
          flush();
          runChar = ch;
          run = spans[g].width;
        }
      }
      // A blank run at the end draws nothing.
      if (runChar != '?') flush();
      out += "$";
    }
  }
  out += "\x1b\\";
  return out;
}

std::string moveTo(int row0, int col0) { return "\x1b[" + std::to_string(row0 + 1) + ";" + std::to_string(col0 + 1) + "H"; }

ChafaCanvasMode canvasMode(Depth depth) {
  switch (depth) {
    case Depth::Direct: return CHAFA_CANVAS_MODE_TRUECOLOR;
    // The first sixteen follow the player's theme.
    case Depth::Colors256: return CHAFA_CANVAS_MODE_INDEXED_240;
    case Depth::Colors16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case Depth::Colors8: return CHAFA_CANVAS_MODE_INDEXED_8;
    case Depth::Mono: return CHAFA_CANVAS_MODE_FGBG;
  }
  return CHAFA_CANVAS_MODE_INDEXED_8;
}

constexpr const char* kKittyRemoval = "\x1b_Ga=d,d=I,i=4437,q=2\x1b\\";

// The page's pixel rows as an indexed PNG's image data, width x height
// with the page shownWidth x shownHeight at its centre, the rest in the
// palette entry black. A row that repeats the one above is filtered to
// zeros ("Up"), the others by the pixel on the left ("Sub").
std::string packedPixels(const GraphicsPage& page, int black, int width, int height, int shownWidth,
                         int shownHeight) {
  const int x0 = (width - shownWidth) / 2;
  const int y0 = (height - shownHeight) / 2;
  std::vector<int> sourceX(static_cast<std::size_t>(shownWidth));
  for (int x = 0; x < shownWidth; ++x) sourceX[static_cast<std::size_t>(x)] = x * kGraphicsWidth / shownWidth;
  const std::size_t stride = 1 + static_cast<std::size_t>(width);
  std::vector<Bytef> raw(static_cast<std::size_t>(height) * stride, 0);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width)), above;
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), static_cast<std::uint8_t>(black));
    if (y >= y0 && y < y0 + shownHeight) {
      const std::uint8_t* source =
          &page.pixels[static_cast<std::size_t>((y - y0) * kGraphicsHeight / shownHeight) * kGraphicsWidth];
      for (int x = 0; x < shownWidth; ++x) row[static_cast<std::size_t>(x0 + x)] = source[sourceX[static_cast<std::size_t>(x)]];
    }
    Bytef* line = &raw[static_cast<std::size_t>(y) * stride];
    if (row == above) {
      line[0] = 2;  // Up: each byte less the one above, all zero
    } else {
      // Sub: each byte less the one on its left. The doubled columns then
      // are zeros, which cost deflate about a third of the frame.
      line[0] = 1;
      line[1] = row[0];
      for (int x = 1; x < width; ++x)
        line[x + 1] = static_cast<Bytef>(row[static_cast<std::size_t>(x)] - row[static_cast<std::size_t>(x - 1)]);
      above = row;
    }
  }
  // zlib's default level: its tightest saves 4 % but takes 60 ms where
  // this takes 6, and a new picture would show that much later.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return "";
  packed.resize(packedSize);
  return packed;
}

// The pixel rows, filtered and packed: the costly part, and the same for
// every frame of the colour shift, which changes only the palette.
struct PackedPixels {
  PagePixels pixels;
  int black = -1, width = 0, height = 0, shownWidth = 0, shownHeight = 0;
  std::string packed;
};

// The page as an indexed PNG of a width x height image whose shown part
// is shownWidth x shownHeight at its centre, the rest black. Written here:
// chafa sends kitty's pixels uncompressed and iTerm2's as uncompressed
// TIFF, 1.3 MB a frame of the colour shift at twice the size. Neither
// protocol lets the terminal scale an image without smoothing it (kitty's
// scaling is always linear, iTerm2's inline images have no such
// parameter), so the page is still enlarged here by its whole-number
// scale.
// A byte a pixel in the page's own palette, where RGB would take three.
std::string pagePng(const GraphicsPage& page, int width, int height, int shownWidth, int shownHeight,
                    PackedPixels& last) {
  std::string palette;
  for (const auto& e : page.palette)
    for (const std::uint8_t c : e) palette += static_cast<char>(eightBitComponent(c));
  const BorderEntry border = borderEntry(page);
  const int black = border.index;
  if (border.madeBlack) palette.replace(static_cast<std::size_t>(3 * black), 3, 3, '\0');

  const auto be32 = [](std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  };
  std::string out = "\x89PNG\r\n\x1a\n";
  const auto chunk = [&](const char* type, const std::string& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    be32(out, static_cast<std::uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string header;
  be32(header, static_cast<std::uint32_t>(width));
  be32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed, deflate, filtered by row, no interlace
  chunk("IHDR", header);
  chunk("PLTE", palette);

  if (last.packed.empty() || last.black != black || last.width != width || last.height != height ||
      last.shownWidth != shownWidth || last.shownHeight != shownHeight || !(last.pixels == page.pixels)) {
    last.packed = packedPixels(page, black, width, height, shownWidth, shownHeight);
    last.pixels = page.pixels;
    last.black = black;
    last.width = width;
    last.height = height;
    last.shownWidth = shownWidth;
    last.shownHeight = shownHeight;
  }
  if (last.packed.empty()) return "";
  chunk("IDAT", last.packed);
  chunk("IEND", "");
  return out;
}


// A kitty image: one image id, so a new frame replaces the last; no
// replies, which would arrive as input; the cursor left where it is;
// drawn under the text printed over it.
std::string kittyImage(const std::string& png, int cols, int rows) {
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
  const std::string_view text(base64);
  std::string out = "\x1b_Ga=T,i=4437,q=2,C=1,z=-1,f=100,c=" + std::to_string(cols) + ",r=" + std::to_string(rows) +
                    ",m=1\x1b\\";
  // Chunks of at most 4096 bytes, each a whole number of base64 quads.
  for (std::size_t at = 0; at < text.size(); at += 4096) {
    out += "\x1b_Gm=1;";
    out.append(text.substr(at, 4096));
    out += "\x1b\\";
  }
  out += "\x1b_Gm=0\x1b\\";
  g_free(base64);
  return out;
}

std::string itermImage(const std::string& png, int cols, int rows) {
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
  std::string out = "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) + ";width=" + std::to_string(cols) +
                    ";height=" + std::to_string(rows) + ";preserveAspectRatio=0:" + base64 + "\a";
  g_free(base64);
  return out;
}

}  // namespace

struct Encoder::Chafa {
  ChafaSymbolMap* symbols = nullptr;
  // Kept between frames with what it was drawn from.
  ChafaCanvas* canvas = nullptr;
  // One cell, to turn colours into the terminal's.
  ChafaCanvas* colours = nullptr;
  bool drawn = false;
  bool shades = false;  // the Linux console's symbols
  int rows = 0;
  GraphicsPage page;
  std::vector<termupdate::Look> cells;
  // The last kitty or iTerm2 image's pixels.
  PackedPixels packed;
  ~Chafa() {
    if (canvas) chafa_canvas_unref(canvas);
    if (colours) chafa_canvas_unref(colours);
    if (symbols) chafa_symbol_map_unref(symbols);
  }
};

Encoder::Encoder(const Environment& env, Choice choice, bool hasDim)
    : choice_(choice), hasDim_(hasDim), chafa_(std::make_unique<Chafa>()) {
  textDepth_ = env.depth;
  chafa_->symbols = chafa_symbol_map_new();
  chafa_->shades = symbolsFor(env) == Symbols::ConsoleShades;
  if (chafa_->shades) {
    chafa_symbol_map_add_by_tags(chafa_->symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID));
    chafa_symbol_map_add_by_range(chafa_->symbols, 0x2591, 0x2592);  // light and medium shade
  } else {
    const int tags = CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD;
    chafa_symbol_map_add_by_tags(chafa_->symbols, static_cast<ChafaSymbolTags>(tags));
  }
}

Encoder::~Encoder() = default;

std::string Encoder::removal() const { return choice_.mode == Mode::Kitty ? kKittyRemoval : ""; }

std::string Encoder::encode(const Screen& screen, const Area& area) {
  if (choice_.mode == Mode::None || choice_.mode == Mode::Symbols || area.rows <= 0) return "";
  const Placement p = place(choice_.mode, area);
  // The image is made exactly the size of its cells, so the terminal
  // has nothing to resample and every pixel stays whole.
  const int width = p.cols * p.cellWidth;
  const int height = imageHeight(choice_.mode, p);
  const int shownWidth =
      std::min(width, p.scale > 0 ? kGraphicsWidth * p.scale : height * kGraphicsWidth / kGraphicsHeight);
  const int shownHeight =
      std::min(height, p.scale > 0 ? kGraphicsHeight * p.scale : shownWidth * kGraphicsHeight / kGraphicsWidth);
  std::string out;
  if (choice_.mode == Mode::Kitty) out += kKittyRemoval;
  out += moveTo(area.top + p.row, area.left + p.col);
  if (choice_.mode == Mode::Sixel) {
    out += sixelImage(screen.graphics, width, height, shownWidth, shownHeight);
  } else {
    const std::string png = pagePng(screen.graphics, width, height, shownWidth, shownHeight, chafa_->packed);
    out += choice_.mode == Mode::Kitty ? kittyImage(png, p.cols, p.rows) : itermImage(png, p.cols, p.rows);
  }
  return out + textOver(screen, area);
}

const std::vector<termupdate::Look>& Encoder::symbolCells(const Screen& screen, int rows) {
  Chafa& ch = *chafa_;
  if (ch.drawn && ch.rows == rows && ch.page.pixels == screen.graphics.pixels &&
      ch.page.palette == screen.graphics.palette)
    return ch.cells;
  ch.cells.assign(static_cast<std::size_t>(kCols) * static_cast<std::size_t>(rows), termupdate::Look{});
  // The Linux console's shades are not quadrants, and without colours
  // chafa's own choice of shapes draws the picture: chafa's search there.
  if (ch.shades || choice_.depth == Depth::Mono)
    drawWithChafa(screen, rows);
  else
    drawInQuadrants(screen, rows);
  ch.page = screen.graphics;
  ch.rows = rows;
  ch.drawn = true;
  return ch.cells;
}

// Halves and quadrants of our own, in the terminal's colours as chafa
// picks them from its palette for the mode.
void Encoder::drawInQuadrants(const Screen& screen, int rows) {
  Chafa& ch = *chafa_;
  if (ch.colours == nullptr) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, 1, 1);
    chafa_canvas_config_set_canvas_mode(config, canvasMode(choice_.depth));
    ch.colours = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
  }
  // Fewer colours than the picture's want dithering.
  const std::vector<QuadrantCell> cells = quadrantCells(screen.graphics, rows, ditherStrength(choice_.depth));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    int fg = 0, bg = 0;
    chafa_canvas_set_colors_at(ch.colours, 0, 0, static_cast<gint>(cells[i].fg), static_cast<gint>(cells[i].bg));
    // Palette numbers in the indexed modes, 0xRRGGBB in direct colour.
    chafa_canvas_get_raw_colors_at(ch.colours, 0, 0, &fg, &bg);
    termupdate::Look& l = ch.cells[i];
    l.fg = std::max(fg, 0);
    l.bg = std::max(bg, 0);
    // Two halves that came out in one colour are a blank.
    l.ch = l.fg == l.bg ? U' ' : cells[i].ch;
  }
}

void Encoder::drawWithChafa(const Screen& screen, int rows) {
  Chafa& ch = *chafa_;
  if (ch.canvas == nullptr || ch.rows != rows) {
    if (ch.canvas != nullptr) chafa_canvas_unref(ch.canvas);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_bg_color(config, 0x000000);
    chafa_canvas_config_set_geometry(config, kCols, rows);
    chafa_canvas_config_set_canvas_mode(config, canvasMode(choice_.depth));
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_symbol_map(config, ch.symbols);
    // chafa's error diffusion scatters noise over whole regions with 8
    // colours (the dark trees of the lake come out purple); its ordered
    // pattern keeps them calm. Colours are matched in RGB: the perceptual
    // colour space costs three times the CPU.
    if (choice_.depth != Depth::Direct) chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_ORDERED);
    // The shades need chafa's search; plain symbols do with the least.
    if (!ch.shades) chafa_canvas_config_set_work_factor(config, 0.0f);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    // One thread: a frame of 80 x 25 cells is too small to share, and
    // chafa's pool threads cost more CPU in waking than they save.
    chafa_set_n_threads(1);
    ch.canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
  }
  // The page fills the 80 x 25 screen as it did in graphics mode.
  const std::vector<std::uint8_t> image = pageImage(screen.graphics);
  chafa_canvas_draw_all_pixels(ch.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, image.data(), kGraphicsWidth, kGraphicsHeight,
                               kGraphicsWidth * 4);
  // Without colours the symbols alone draw the picture, in the terminal's
  // own foreground on its background.
  const bool colours = choice_.depth != Depth::Mono;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kCols; ++c) {
      termupdate::Look& l = ch.cells[static_cast<std::size_t>(r * kCols + c)];
      l.ch = static_cast<char32_t>(chafa_canvas_get_char_at(ch.canvas, c, r));
      if (colours) {
        int fg = 0, bg = 0;
        chafa_canvas_get_raw_colors_at(ch.canvas, c, r, &fg, &bg);
        l.fg = std::max(fg, 0);
        l.bg = std::max(bg, 0);
      }
    }
}

// Text printed on the graphics screen stands over the pixels.
std::string Encoder::textOver(const Screen& screen, const Area& area) const {
  std::string out;
  Attr last{255, 255, false};
  for (const TextCell& t : textOverPicture(screen, area.rows)) {
    out += moveTo(area.top + t.row - 1, area.left + t.col - 1);
    if (!(t.cell.attr == last)) out += termout::sgr(t.cell.attr, textDepth_, hasDim_);
    last = t.cell.attr;
    out += cp437::encodeUtf8(cp437::toUnicode[t.cell.ch]);
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace termpic

