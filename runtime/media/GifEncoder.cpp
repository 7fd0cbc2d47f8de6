#include "runtime/media/GifEncoder.h"

#include "runtime/core/Log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace rt {

namespace {

// The encoder's helpers: made on first use, kept for the process. run() hands
// tasks out to the caller and up to threads - 1 workers, and returns when every
// task is done. A worker that wakes late (a loaded machine) finds the tasks
// taken and never holds the caller up: tasks are claimed through one counter
// that carries the run's generation, so a claim can only succeed while its
// run is still waiting for that task.
class WorkPool {
public:
    using Task = std::function<void(int task, int slot)>;

    static WorkPool& shared()
    {
        static WorkPool pool;
        return pool;
    }

    int maxThreads() const { return int(workers_.size()) + 1; }

    // Slots are 0 (the caller) to threads - 1, one thread each, so per-slot
    // scratch needs no lock.
    void run(int threads, int count, const Task& fn)
    {
        if (count <= 0)
            return;
        const int helpers = std::min({threads - 1, int(workers_.size()), count - 1});
        if (helpers <= 0) {
            for (int t = 0; t < count; ++t)
                fn(t, 0);
            return;
        }
        std::uint32_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            generation = ++generation_;
            fn_ = &fn;
            count_ = count;
            helpers_ = helpers;
            remaining_.store(count);
            failure_ = nullptr;
            claim_.store(std::uint64_t(generation) << 32);
        }
        wake_.notify_all();
        drain(generation, fn, count, 0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return remaining_.load() == 0; });
        fn_ = nullptr;
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    WorkPool()
    {
        const unsigned hw = std::thread::hardware_concurrency();
        const int n = std::clamp(int(hw) - 1, 1, 8);
        for (int i = 0; i < n; ++i)
            workers_.emplace_back([this, i] { work(i); });
    }

    ~WorkPool()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    void drain(std::uint32_t generation, const Task& fn, int count, int slot)
    {
        while (true) {
            std::uint64_t claim = claim_.load();
            do {
                if (std::uint32_t(claim >> 32) != generation || int(std::uint32_t(claim)) >= count)
                    return;
            } while (!claim_.compare_exchange_weak(claim, claim + 1));
            try {
                fn(int(std::uint32_t(claim)), slot);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!failure_)
                    failure_ = std::current_exception();
            }
            if (remaining_.fetch_sub(1) == 1) {
                std::lock_guard lock(mutex_);
                done_.notify_all();
            }
        }
    }

    void work(int index)
    {
        std::uint32_t seen = 0;
        while (true) {
            const Task* fn = nullptr;
            int count = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_)
                    return;
                seen = generation_;
                if (index >= helpers_ || !fn_)
                    continue;
                fn = fn_;
                count = count_;
            }
            drain(seen, *fn, count, index + 1);
        }
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const Task* fn_ = nullptr;
    int count_ = 0;
    int helpers_ = 0;
    std::uint32_t generation_ = 0;
    std::atomic<std::uint64_t> claim_{0};
    std::atomic<int> remaining_{0};
    bool stop_ = false;
    std::exception_ptr failure_;
};

// Colours are compared in BT.601 full-range Y'CbCr, in 8.8 fixed point: luma
// errors are what the eye sees first, and integer sums keep the palette the
// same whatever the thread count.
struct YccTables {
    std::array<int, 256> yr, yg, yb, cbr, cbg, cbb, crr, crg, crb;
    YccTables()
    {
        for (int v = 0; v < 256; ++v) {
            const double s = v * 256.0;
            yr[v] = int(std::lround(0.299 * s));
            yg[v] = int(std::lround(0.587 * s));
            yb[v] = int(std::lround(0.114 * s));
            cbr[v] = int(std::lround(-0.168736 * s));
            cbg[v] = int(std::lround(-0.331264 * s));
            cbb[v] = int(std::lround(0.5 * s));
            crr[v] = int(std::lround(0.5 * s));
            crg[v] = int(std::lround(-0.418688 * s));
            crb[v] = int(std::lround(-0.081312 * s));
        }
    }
};

const YccTables kYcc;

constexpr int kFixedMax = 65535;

struct Ycc {
    int y, cb, cr;  // 8.8 fixed point, 0..65535
};

inline int clampFixed(int v) { return v < 0 ? 0 : (v > kFixedMax ? kFixedMax : v); }

inline Ycc toYcc(std::uint32_t rgb)
{
    const YccTables& t = kYcc;
    const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return {clampFixed(t.yr[r] + t.yg[g] + t.yb[b]), clampFixed(32768 + t.cbr[r] + t.cbg[g] + t.cbb[b]),
            clampFixed(32768 + t.crr[r] + t.crg[g] + t.crb[b])};
}

// 32 steps per axis.
constexpr int kCellBits = 5;
constexpr int kSide = 1 << kCellBits;
constexpr int kCells = kSide * kSide * kSide;
constexpr int kCellShift = 16 - kCellBits;

inline int cellOf(const Ycc& c)
{
    return ((c.y >> kCellShift) << (2 * kCellBits)) | ((c.cb >> kCellShift) << kCellBits) | (c.cr >> kCellShift);
}

struct Moments {
    std::uint64_t n = 0, sy = 0, scb = 0, scr = 0, syy = 0, scbcb = 0, scrcr = 0;
    void add(const Ycc& c, std::uint64_t count)
    {
        n += count;
        sy += count * std::uint64_t(c.y);
        scb += count * std::uint64_t(c.cb);
        scr += count * std::uint64_t(c.cr);
        syy += count * std::uint64_t(c.y) * std::uint64_t(c.y);
        scbcb += count * std::uint64_t(c.cb) * std::uint64_t(c.cb);
        scrcr += count * std::uint64_t(c.cr) * std::uint64_t(c.cr);
    }
    void add(const Moments& o)
    {
        n += o.n;
        sy += o.sy;
        scb += o.scb;
        scr += o.scr;
        syy += o.syy;
        scbcb += o.scbcb;
        scrcr += o.scrcr;
    }
};

// A small open-addressing set of colours with counts. Keys are 0x00RRGGBB;
// the empty slot is marked by a value no colour has.
class ColourCounts {
public:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    explicit ColourCounts(int log2Slots)
        : mask_((1u << log2Slots) - 1), shift_(32 - log2Slots), keys_(mask_ + 1, kEmpty), counts_(mask_ + 1, 0)
    {
    }

    // Adds count to the colour. Returns false when the colour is new and the
    // table is too full to take it.
    bool add(std::uint32_t rgb, std::uint64_t count)
    {
        std::uint32_t h = hash(rgb);
        while (true) {
            if (keys_[h] == rgb) {
                counts_[h] += count;
                return true;
            }
            if (keys_[h] == kEmpty) {
                if ((size_ + 1) * 4 > (mask_ + 1) * 3)
                    return false;
                keys_[h] = rgb;
                counts_[h] = count;
                ++size_;
                return true;
            }
            h = (h + 1) & mask_;
        }
    }

    // Adds count to the colour, doubling the table when it is full.
    void addGrowing(std::uint32_t rgb, std::uint64_t count)
    {
        if (add(rgb, count))
            return;
        ColourCounts bigger(std::countr_zero(mask_ + 1) + 1);
        forEach([&](std::uint32_t key, std::uint64_t n) { bigger.add(key, n); });
        bigger.add(rgb, count);
        *this = std::move(bigger);
    }

    int find(std::uint32_t rgb) const
    {
        std::uint32_t h = hash(rgb);
        while (keys_[h] != kEmpty) {
            if (keys_[h] == rgb)
                return int(h);
            h = (h + 1) & mask_;
        }
        return -1;
    }

    std::size_t size() const { return size_; }

    template <class F>
    void forEach(F&& f) const
    {
        for (std::size_t i = 0; i <= mask_; ++i)
            if (keys_[i] != kEmpty)
                f(keys_[i], counts_[i]);
    }

private:
    // The product's top bits: neighbouring colours land far apart.
    std::uint32_t hash(std::uint32_t rgb) const { return (rgb * 2654435761u) >> shift_; }

    std::uint32_t mask_;
    int shift_;
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint64_t> counts_;
    std::size_t size_ = 0;
};

struct Entry {
    double y = 0, cb = 0, cr = 0;  // 8.8 fixed point units
};

struct Box {
    int y0, y1, cb0, cb1, cr0, cr1;  // cells (lo exclusive, hi inclusive), as in cumulative tables
    double variance = 0;
};

// Wu's variance-minimising cut over cumulative moments of the cell grid.
class WuCut {
public:
    WuCut(const std::vector<Moments>& grid, double chromaWeight) : w_(chromaWeight)
    {
        constexpr int S = kSide + 1;
        const std::size_t size = std::size_t(S) * S * S;
        n_.assign(size, 0);
        sy_.assign(size, 0);
        scb_.assign(size, 0);
        scr_.assign(size, 0);
        sq_.assign(size, 0);
        for (int y = 1; y <= kSide; ++y)
            for (int cb = 1; cb <= kSide; ++cb)
                for (int cr = 1; cr <= kSide; ++cr) {
                    const Moments& m = grid[std::size_t(((y - 1) << (2 * kCellBits)) | ((cb - 1) << kCellBits) | (cr - 1))];
                    const std::size_t i = at(y, cb, cr);
                    n_[i] = std::int64_t(m.n);
                    sy_[i] = std::int64_t(m.sy);
                    scb_[i] = std::int64_t(m.scb);
                    scr_[i] = std::int64_t(m.scr);
                    sq_[i] = double(m.syy) + w_ * (double(m.scbcb) + double(m.scrcr));
                }
        // Prefix sums along each axis turn any box's moments into eight lookups.
        for (int pass = 0; pass < 3; ++pass)
            for (int y = 1; y <= kSide; ++y)
                for (int cb = 1; cb <= kSide; ++cb)
                    for (int cr = 1; cr <= kSide; ++cr) {
                        const std::size_t i = at(y, cb, cr);
                        const std::size_t j = pass == 0 ? at(y - 1, cb, cr) : pass == 1 ? at(y, cb - 1, cr) : at(y, cb, cr - 1);
                        n_[i] += n_[j];
                        sy_[i] += sy_[j];
                        scb_[i] += scb_[j];
                        scr_[i] += scr_[j];
                        sq_[i] += sq_[j];
                    }
    }

    // At most `count` boxes over the occupied cells; returns their means.
    std::vector<Entry> cut(int count)
    {
        std::vector<Box> boxes;
        if (count <= 0)
            return {};
        boxes.push_back({0, kSide, 0, kSide, 0, kSide, 0});
        boxes[0].variance = variance(boxes[0]);
        while (int(boxes.size()) < count) {
            // Split the box with the largest variance; ties go to the earlier box.
            int best = -1;
            double bestVar = 0;
            for (int i = 0; i < int(boxes.size()); ++i)
                if (boxes[i].variance > bestVar) {
                    bestVar = boxes[i].variance;
                    best = i;
                }
            if (best < 0)
                break;
            Box second{};
            if (!split(boxes[best], second)) {
                boxes[best].variance = 0;
                continue;
            }
            boxes[best].variance = variance(boxes[best]);
            second.variance = variance(second);
            boxes.push_back(second);
        }
        std::vector<Entry> means;
        for (const Box& b : boxes) {
            const double n = double(vol(n_, b));
            if (n <= 0)
                continue;
            means.push_back({double(vol(sy_, b)) / n, double(vol(scb_, b)) / n, double(vol(scr_, b)) / n});
        }
        return means;
    }

private:
    static std::size_t at(int y, int cb, int cr)
    {
        constexpr int S = kSide + 1;
        return (std::size_t(y) * S + std::size_t(cb)) * S + std::size_t(cr);
    }

    template <class T>
    static T vol(const std::vector<T>& m, const Box& b)
    {
        return m[at(b.y1, b.cb1, b.cr1)] - m[at(b.y1, b.cb1, b.cr0)] - m[at(b.y1, b.cb0, b.cr1)] + m[at(b.y1, b.cb0, b.cr0)] -
               m[at(b.y0, b.cb1, b.cr1)] + m[at(b.y0, b.cb1, b.cr0)] + m[at(b.y0, b.cb0, b.cr1)] - m[at(b.y0, b.cb0, b.cr0)];
    }

    double weightedSquare(double sy, double scb, double scr) const { return sy * sy + w_ * (scb * scb + scr * scr); }

    double variance(const Box& b) const
    {
        const double n = double(vol(n_, b));
        if (n <= 0)
            return 0;
        if (b.y1 - b.y0 <= 1 && b.cb1 - b.cb0 <= 1 && b.cr1 - b.cr0 <= 1)
            return 0;  // one cell cannot be cut further
        const double v = vol(sq_, b) - weightedSquare(double(vol(sy_, b)), double(vol(scb_, b)), double(vol(scr_, b))) / n;
        return v > 0 ? v : 0;
    }

    struct Totals {
        double n, sy, scb, scr;
    };

    Totals totals(const Box& b) const
    {
        return {double(vol(n_, b)), double(vol(sy_, b)), double(vol(scb_, b)), double(vol(scr_, b))};
    }

    // Best cut of b along one axis; returns the score and the position (or -1).
    std::pair<double, int> bestCut(const Box& b, int axis, const Totals& whole) const
    {
        int lo = axis == 0 ? b.y0 : axis == 1 ? b.cb0 : b.cr0;
        int hi = axis == 0 ? b.y1 : axis == 1 ? b.cb1 : b.cr1;
        double best = -1;
        int where = -1;
        for (int cut = lo + 1; cut < hi; ++cut) {
            Box half = b;
            (axis == 0 ? half.y1 : axis == 1 ? half.cb1 : half.cr1) = cut;
            const Totals a = totals(half);
            const double rest = whole.n - a.n;
            if (a.n <= 0 || rest <= 0)
                continue;
            const double score = weightedSquare(a.sy, a.scb, a.scr) / a.n +
                                 weightedSquare(whole.sy - a.sy, whole.scb - a.scb, whole.scr - a.scr) / rest;
            if (score > best) {
                best = score;
                where = cut;
            }
        }
        return {best, where};
    }

    bool split(Box& b, Box& second) const
    {
        const Totals whole = totals(b);
        int axis = -1, where = -1;
        double best = -1;
        for (int a = 0; a < 3; ++a) {
            auto [score, cut] = bestCut(b, a, whole);
            if (cut >= 0 && score > best) {
                best = score;
                axis = a;
                where = cut;
            }
        }
        if (axis < 0)
            return false;
        second = b;
        if (axis == 0) {
            b.y1 = where;
            second.y0 = where;
        } else if (axis == 1) {
            b.cb1 = where;
            second.cb0 = where;
        } else {
            b.cr1 = where;
            second.cr0 = where;
        }
        return true;
    }

    double w_;
    std::vector<std::int64_t> n_, sy_, scb_, scr_;
    std::vector<double> sq_;
};

std::uint32_t toRgb(const Entry& e)
{
    const double y = e.y / 256.0, cb = e.cb / 256.0 - 128.0, cr = e.cr / 256.0 - 128.0;
    auto channel = [](double v) { return std::uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return (channel(y + 1.402 * cr) << 16) | (channel(y - 0.344136 * cb - 0.714136 * cr) << 8) | channel(y + 1.772 * cb);
}

// GIF's variable-width LZW over 8-bit indices: codes of 9 to 12 bits, a clear
// code first and whenever the table is full. The dictionary is an open
// addressing table of (prefix * 256 + byte) << 12 | code in 32 bits; a prefix of
// 4095 is never stored (its code would be the 4097th), so all ones marks a
// free slot.
class LzwWriter {
public:
    // Appends the code stream of `count` indices to out (no sub-blocks).
    void encode(const std::uint8_t* in, std::size_t count, std::vector<std::uint8_t>& out)
    {
        constexpr std::uint32_t kClear = 256, kEnd = 257, kFirst = 258, kMax = 4096;
        // At most 12 bits a code and a code per index, plus the clears and the end.
        const std::size_t base = out.size();
        out.resize(base + count * 3 / 2 + count / 2048 * 2 + 16);
        std::uint8_t* w = out.data() + base;
        std::uint64_t acc = 0;
        int bits = 0;
        auto put = [&](std::uint32_t code, int width) {
            acc |= std::uint64_t(code) << bits;
            bits += width;
            if (bits >= 32) {
                w[0] = std::uint8_t(acc);
                w[1] = std::uint8_t(acc >> 8);
                w[2] = std::uint8_t(acc >> 16);
                w[3] = std::uint8_t(acc >> 24);
                w += 4;
                acc >>= 32;
                bits -= 32;
            }
        };
        // Locals, not members: the byte stores below may alias anything, and
        // the compiler would reload every member after each of them.
        std::uint32_t* const table = table_.data();
        std::uint16_t* const same = same_.data();
        clearTable();
        int width = 9;
        std::uint32_t code = kFirst;
        put(kClear, width);
        if (count > 0) {
            std::uint32_t prefix = in[0];
            std::uint32_t before = prefix;
            for (std::size_t i = 1; i < count; ++i) {
                const std::uint32_t k = in[i];
                // A run (k repeats the string's last index) is looked up
                // directly: runs are most of a frame's box.
                const bool run = k == before;
                before = k;
                std::uint32_t key = 0, h = 0;
                if (run) {
                    if (const std::uint32_t next = same[prefix]) {
                        prefix = next;
                        continue;
                    }
                } else {
                    key = (prefix << 8) | k;
                    h = (key * 2654435761u) >> (32 - kLog2Slots);
                    std::uint32_t slot;
                    while ((slot = table[h]) != kFree) {
                        if ((slot >> 12) == key)
                            break;
                        h = (h + 1) & (kSlots - 1);
                    }
                    if (slot != kFree) {
                        prefix = slot & 0xFFF;
                        continue;
                    }
                }
                put(prefix, width);
                if (code == kMax) {
                    put(kClear, width);
                    clearTable();
                    width = 9;
                    code = kFirst;
                } else {
                    if (code >= (1u << width) && width < 12)
                        ++width;
                    if (run)
                        same[prefix] = std::uint16_t(code++);
                    else
                        table[h] = (key << 12) | code++;
                }
                prefix = k;
            }
            put(prefix, width);
            if (code >= (1u << width) && width < 12)
                ++width;
        }
        put(kEnd, width);
        while (bits > 0) {
            *w++ = std::uint8_t(acc);
            acc >>= 8;
            bits -= 8;
        }
        out.resize(std::size_t(w - out.data()));
    }

private:
    static constexpr int kLog2Slots = 13;
    static constexpr std::uint32_t kSlots = 1u << kLog2Slots;
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;

    void clearTable()
    {
        std::fill(table_.begin(), table_.end(), kFree);
        std::fill(same_.begin(), same_.end(), 0);
    }

    std::vector<std::uint32_t> table_ = std::vector<std::uint32_t>(kSlots, kFree);
    // The code of a string followed by its own last index, by the string's
    // code; 0 for none (no such string has a code below 258).
    std::vector<std::uint16_t> same_ = std::vector<std::uint16_t>(4096, 0);
};

void put16(std::vector<std::uint8_t>& out, int v)
{
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t((v >> 8) & 0xFF));
}

struct FrameCode {
    int x = 0, y = 0, width = 0, height = 0;
    bool transparent = false;
    std::vector<std::uint8_t> lzw;
};

// A pixel that differs from the frame before: its place in the frame and its
// colour (0x00RRGGBB).
struct Change {
    std::uint32_t at;
    std::uint32_t rgb;
};

}  // namespace

// The frames are kept as the first frame in full and, for every later frame,
// the pixels that differ from the frame before in position order: in a loop
// that mostly stands still this is a few percent of the pixels, and every later
// stage works from it without reading the frames again.
struct GifEncoder::Impl {
    Options options;
    int width = 0, height = 0;
    int repeat = 0;
    std::vector<std::uint32_t> first;  // frame 0, 0x00RRGGBB
    std::vector<std::uint32_t> last;   // the latest frame
    std::vector<std::vector<Change>> changes;  // per frame; empty for frame 0
    std::vector<int> delays;

    std::vector<std::uint8_t> encode();
};

GifEncoder::GifEncoder() : GifEncoder(Options{}) {}

GifEncoder::GifEncoder(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->options = options;
}

GifEncoder::~GifEncoder() = default;

void GifEncoder::setRepeat(int repeat)
{
    impl_->repeat = repeat < 0 ? -1 : std::min(repeat, 65535);
}

int GifEncoder::frameCount() const
{
    return int(impl_->delays.size());
}

void GifEncoder::addFrame(const std::uint32_t* argb, int width, int height, std::size_t strideBytes, int delayCs)
{
    Impl& d = *impl_;
    if (d.delays.empty()) {
        if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
            std::uint64_t(width) * std::uint64_t(height) >= (std::uint64_t(1) << 32)) {
            Log::write("GifEncoder::addFrame(): a first frame of " + std::to_string(width) + " x " + std::to_string(height) +
                       " cannot start a GIF; frame dropped");
            return;
        }
        d.width = width;
        d.height = height;
    } else if (width != d.width || height != d.height) {
        Log::write("GifEncoder::addFrame(): frame of " + std::to_string(width) + " x " + std::to_string(height) +
                   " in a GIF of " + std::to_string(d.width) + " x " + std::to_string(d.height) +
                   "; drawn at the top-left and clipped");
    }
    const std::size_t area = std::size_t(d.width) * std::size_t(d.height);
    const int rows = std::min(height, d.height), cols = std::min(width, d.width);
    constexpr std::uint32_t kRgb = 0x00FFFFFFu;
    if (d.delays.empty()) {
        d.first.assign(area, 0);
        for (int y = 0; y < rows; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(argb) + y * strideBytes);
            std::uint32_t* dst = d.first.data() + std::size_t(y) * std::size_t(d.width);
            for (int x = 0; x < cols; ++x)
                dst[x] = src[x] & kRgb;
        }
        d.last = d.first;
        d.changes.assign(1, {});
        d.delays.push_back(std::clamp(delayCs, 0, 65535));
        return;
    }
    std::vector<Change> found;
    found.reserve(d.changes.back().size() + d.changes.back().size() / 4 + 64);
    for (int y = 0; y < d.height; ++y) {
        std::uint32_t* prev = d.last.data() + std::size_t(y) * std::size_t(d.width);
        const std::uint32_t at = std::uint32_t(std::size_t(y) * std::size_t(d.width));
        const int inside = y < rows ? cols : 0;  // the rest of the frame is black
        const auto* src = inside ? reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(argb) +
                                                                          std::size_t(y) * strideBytes)
                                 : nullptr;
        // Most of a row stands still: eight pixels are compared at once, and
        // only a group that differs is looked at one by one.
        int x = 0;
        for (; x + 8 <= inside; x += 8) {
            std::uint32_t any = 0;
            for (int j = 0; j < 8; ++j)
                any |= (src[x + j] & kRgb) ^ prev[x + j];
            if (any == 0)
                continue;
            for (int j = x; j < x + 8; ++j) {
                const std::uint32_t rgb = src[j] & kRgb;
                if (rgb != prev[j]) {
                    prev[j] = rgb;
                    found.push_back({at + std::uint32_t(j), rgb});
                }
            }
        }
        for (; x < d.width; ++x) {
            const std::uint32_t rgb = x < inside ? src[x] & kRgb : 0;
            if (rgb != prev[x]) {
                prev[x] = rgb;
                found.push_back({at + std::uint32_t(x), rgb});
            }
        }
    }
    d.changes.push_back(std::move(found));
    d.delays.push_back(std::clamp(delayCs, 0, 65535));
}

std::vector<std::uint8_t> GifEncoder::finish()
{
    std::vector<std::uint8_t> out;
    if (!impl_->delays.empty())
        out = impl_->encode();
    impl_->first = {};
    impl_->last = {};
    impl_->changes = {};
    impl_->delays.clear();
    impl_->width = impl_->height = 0;
    return out;
}

std::vector<std::uint8_t> GifEncoder::Impl::encode()
{
    WorkPool& pool = WorkPool::shared();
    const int threads = options.threads > 0 ? options.threads : pool.maxThreads();
    const int slots = std::max(1, std::min(threads, pool.maxThreads()));
    const int frames = int(delays.size());
    const std::size_t area = std::size_t(width) * std::size_t(height);
    const bool animated = frames > 1;
    // Index 255 is kept for "unchanged" in the frames after the first.
    const int capacity = animated ? 255 : 256;
    const double w = options.chromaWeight;
    last = {};

    // Work is cut into bands of rows; each band walks through the frames in
    // order. Bands, not threads, decide every intermediate result.
    const int bandRows = std::max(1, int(4096 / std::max(1, width)));
    const int bands = (height + bandRows - 1) / bandRows;
    auto bandSpan = [&](int band) {
        const std::size_t from = std::size_t(band) * std::size_t(bandRows) * std::size_t(width);
        const std::size_t to = std::min(area, from + std::size_t(bandRows) * std::size_t(width));
        return std::pair{from, to};
    };
    // A band's changes in frame f: the band's part of the frame's list.
    auto bandChanges = [&](int band, int f) {
        const std::vector<Change>& list = changes[std::size_t(f)];
        const auto [from, to] = bandSpan(band);
        auto byPlace = [](const Change& c, std::size_t at) { return c.at < at; };
        const Change* begin = std::lower_bound(list.data(), list.data() + list.size(), from, byPlace);
        const Change* end = std::lower_bound(begin, list.data() + list.size(), to, byPlace);
        return std::pair{begin, end};
    };

    // 1. Histogram of every pixel of every frame, each counted once per frame
    // it is shown. A colour that stands still at one place for several frames
    // is set aside with its count: large flat areas (the page, the caption)
    // are found among those and get an exact entry of their own. Also the
    // distinct colours, while there are few enough to keep them all.
    constexpr std::uint64_t kStill = 8;
    struct BandStats {
        ColourCounts still = ColourCounts(12);
        std::vector<std::pair<std::uint32_t, std::uint64_t>> spill;  // still colours the table had no room for
    };
    // The short-lived colours are counted exactly first and put on the grid
    // once per colour: a loop has far fewer colours than changes.
    struct SlotStats {
        ColourCounts counts = ColourCounts(13);
        ColourCounts distinct = ColourCounts(10);
        bool many = false;
    };
    std::vector<BandStats> bandStats(static_cast<std::size_t>(bands));
    std::vector<SlotStats> stats(static_cast<std::size_t>(slots));
    pool.run(slots, bands, [&](int band, int slot) {
        SlotStats& s = stats[std::size_t(slot)];
        BandStats& b = bandStats[std::size_t(band)];
        const auto [from, to] = bandSpan(band);
        const std::size_t n = to - from;
        auto flush = [&](std::uint32_t rgb, std::uint64_t count) {
            if (!s.many && (!s.distinct.add(rgb, count) || s.distinct.size() > std::size_t(capacity)))
                s.many = true;
            if (count >= kStill) {
                if (!b.still.add(rgb, count))
                    b.spill.push_back({rgb, count});
                return;
            }
            s.counts.addGrowing(rgb, count);
        };
        // The colour each pixel shows now, and the frame since which it shows it.
        std::vector<std::uint32_t> colour(first.begin() + std::ptrdiff_t(from), first.begin() + std::ptrdiff_t(to));
        std::vector<std::uint32_t> since(n, 0);
        for (int f = 1; f < frames; ++f) {
            const auto [begin, end] = bandChanges(band, f);
            for (const Change* c = begin; c != end; ++c) {
                const std::size_t i = c->at - from;
                flush(colour[i], std::uint64_t(f) - since[i]);
                colour[i] = c->rgb;
                since[i] = std::uint32_t(f);
            }
        }
        for (std::size_t i = 0; i < n; ++i)
            flush(colour[i], std::uint64_t(frames) - since[i]);
    });
    std::vector<Moments> grid(kCells);
    bool many = false;
    ColourCounts distinct(10);
    for (SlotStats& s : stats) {
        s.counts.forEach([&](std::uint32_t rgb, std::uint64_t count) {
            const Ycc c = toYcc(rgb);
            grid[std::size_t(cellOf(c))].add(c, count);
        });
        many = many || s.many;
        if (!many)
            s.distinct.forEach([&](std::uint32_t rgb, std::uint64_t count) {
                if (!distinct.add(rgb, count))
                    many = true;
            });
        if (distinct.size() > std::size_t(capacity))
            many = true;
    }
    stats.clear();

    // 2. The still colours with at least 1 % of all pixels are pinned; the
    // others go back into the histogram.
    std::vector<std::uint32_t> pinned;
    {
        ColourCounts still(16);
        std::vector<std::pair<std::uint32_t, std::uint64_t>> rest;
        for (BandStats& b : bandStats) {
            b.still.forEach([&](std::uint32_t rgb, std::uint64_t count) {
                if (!still.add(rgb, count))
                    rest.push_back({rgb, count});
            });
            rest.insert(rest.end(), b.spill.begin(), b.spill.end());
        }
        bandStats.clear();
        const std::uint64_t total = std::uint64_t(area) * std::uint64_t(frames);
        std::vector<std::pair<std::uint64_t, std::uint32_t>> big;
        still.forEach([&](std::uint32_t rgb, std::uint64_t count) {
            if (count * 100 >= total)
                big.push_back({count, rgb});
            else
                rest.push_back({rgb, count});
        });
        std::sort(big.begin(), big.end(), [](auto& a, auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        for (std::size_t i = 0; i < big.size(); ++i) {
            if (int(pinned.size()) < capacity / 2)
                pinned.push_back(big[i].second);
            else
                rest.push_back({big[i].second, big[i].first});
        }
        for (auto& [rgb, count] : rest) {
            const Ycc c = toYcc(rgb);
            grid[std::size_t(cellOf(c))].add(c, count);
        }
    }

    // 3. The palette.
    std::vector<std::uint32_t> palette;
    if (!many) {
        distinct.forEach([&](std::uint32_t rgb, std::uint64_t) { palette.push_back(rgb); });
        std::sort(palette.begin(), palette.end());
    } else {
        std::vector<Entry> entries;
        for (std::uint32_t rgb : pinned) {
            const Ycc c = toYcc(rgb);
            entries.push_back({double(c.y), double(c.cb), double(c.cr)});
        }
        const int fixed = int(entries.size());
        {
            WuCut wu(grid, w);
            for (const Entry& e : wu.cut(capacity - fixed))
                entries.push_back(e);
        }
        // A few Lloyd rounds over the occupied cells (at their means) pull the
        // free entries to where the pixels are; the pinned ones stay put.
        struct CellMean {
            Entry at;
            double n;
        };
        std::vector<CellMean> cells;
        for (const Moments& m : grid)
            if (m.n)
                cells.push_back({{double(m.sy) / double(m.n), double(m.scb) / double(m.n), double(m.scr) / double(m.n)}, double(m.n)});
        constexpr int kChunk = 512;
        const int chunks = int((cells.size() + kChunk - 1) / kChunk);
        const std::size_t k = entries.size();
        std::vector<double> sums(std::size_t(chunks) * k * 4);
        for (int round = 0; round < 3 && chunks > 0; ++round) {
            std::fill(sums.begin(), sums.end(), 0.0);
            pool.run(slots, chunks, [&](int chunk, int) {
                double* acc = sums.data() + std::size_t(chunk) * k * 4;
                const std::size_t end = std::min(cells.size(), std::size_t(chunk + 1) * kChunk);
                for (std::size_t i = std::size_t(chunk) * kChunk; i < end; ++i) {
                    const Entry& c = cells[i].at;
                    std::size_t best = 0;
                    double bestD = std::numeric_limits<double>::max();
                    for (std::size_t e = 0; e < k; ++e) {
                        const double dy = c.y - entries[e].y, db = c.cb - entries[e].cb, dr = c.cr - entries[e].cr;
                        const double dist = dy * dy + w * (db * db + dr * dr);
                        if (dist < bestD) {
                            bestD = dist;
                            best = e;
                        }
                    }
                    double* s = acc + best * 4;
                    s[0] += cells[i].n;
                    s[1] += c.y * cells[i].n;
                    s[2] += c.cb * cells[i].n;
                    s[3] += c.cr * cells[i].n;
                }
            });
            for (std::size_t e = std::size_t(fixed); e < k; ++e) {
                double n = 0, sy = 0, sb = 0, sr = 0;
                for (int c = 0; c < chunks; ++c) {
                    const double* s = sums.data() + (std::size_t(c) * k + e) * 4;
                    n += s[0];
                    sy += s[1];
                    sb += s[2];
                    sr += s[3];
                }
                if (n > 0)
                    entries[e] = {sy / n, sb / n, sr / n};
            }
        }
        palette = pinned;
        for (std::size_t e = std::size_t(fixed); e < k; ++e)
            palette.push_back(toRgb(entries[e]));
    }
    const int used = int(palette.size());

    // 4. For every occupied cell, the entries that can be nearest to a colour in
    // it: those no farther from the cell's box than the worst case of the entry
    // nearest its centre.
    std::vector<Ycc> pal(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i)
        pal[i] = toYcc(palette[i]);
    for (std::uint32_t rgb : pinned) {
        const Ycc c = toYcc(rgb);
        grid[std::size_t(cellOf(c))].n += 1;
    }
    if (!many)
        for (std::uint32_t rgb : palette) {
            const Ycc c = toYcc(rgb);
            grid[std::size_t(cellOf(c))].n += 1;
        }
    std::vector<int> occupied;
    for (int i = 0; i < kCells; ++i)
        if (grid[std::size_t(i)].n)
            occupied.push_back(i);
    grid = {};
    std::vector<std::uint32_t> candidateStart(kCells + 1, 0);
    std::vector<std::uint8_t> candidates;
    {
        std::vector<float> ey(static_cast<std::size_t>(used)), ecb(static_cast<std::size_t>(used)), ecr(static_cast<std::size_t>(used));
        for (int e = 0; e < used; ++e) {
            ey[std::size_t(e)] = float(pal[std::size_t(e)].y);
            ecb[std::size_t(e)] = float(pal[std::size_t(e)].cb);
            ecr[std::size_t(e)] = float(pal[std::size_t(e)].cr);
        }
        const float wf = float(w);
        constexpr int kChunk = 256;
        const int chunks = int((occupied.size() + kChunk - 1) / kChunk);
        std::vector<std::vector<std::pair<int, std::uint8_t>>> parts(static_cast<std::size_t>(chunks));
        pool.run(slots, chunks, [&](int chunk, int) {
            auto& part = parts[std::size_t(chunk)];
            std::vector<float> dist(static_cast<std::size_t>(used));
            const std::size_t end = std::min(occupied.size(), std::size_t(chunk + 1) * kChunk);
            const float side = float(1 << kCellShift);
            for (std::size_t i = std::size_t(chunk) * kChunk; i < end; ++i) {
                const int cell = occupied[i];
                const float lo[3] = {float(cell >> (2 * kCellBits)) * side, float((cell >> kCellBits) & (kSide - 1)) * side,
                                     float(cell & (kSide - 1)) * side};
                const float hi[3] = {lo[0] + side - 1, lo[1] + side - 1, lo[2] + side - 1};
                const float mid[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
                for (int e = 0; e < used; ++e) {
                    const float dy = ey[std::size_t(e)] - mid[0], db = ecb[std::size_t(e)] - mid[1], dr = ecr[std::size_t(e)] - mid[2];
                    dist[std::size_t(e)] = dy * dy + wf * (db * db + dr * dr);
                }
                const int best = int(std::min_element(dist.begin(), dist.end()) - dist.begin());
                float worst = 0;
                {
                    const float v[3] = {ey[std::size_t(best)], ecb[std::size_t(best)], ecr[std::size_t(best)]};
                    const float weight[3] = {1.0f, wf, wf};
                    for (int a = 0; a < 3; ++a) {
                        const float d = std::max(std::abs(v[a] - lo[a]), std::abs(v[a] - hi[a]));
                        worst += weight[a] * d * d;
                    }
                }
                // Slack for float rounding: a spare candidate costs little, a
                // missing one would pick the wrong entry.
                worst = worst * 1.001f + 4;
                for (int e = 0; e < used; ++e) {
                    const float dy = std::max({lo[0] - ey[std::size_t(e)], ey[std::size_t(e)] - hi[0], 0.0f});
                    const float db = std::max({lo[1] - ecb[std::size_t(e)], ecb[std::size_t(e)] - hi[1], 0.0f});
                    const float dr = std::max({lo[2] - ecr[std::size_t(e)], ecr[std::size_t(e)] - hi[2], 0.0f});
                    dist[std::size_t(e)] = dy * dy + wf * (db * db + dr * dr);
                }
                for (int e = 0; e < used; ++e)
                    if (dist[std::size_t(e)] <= worst)
                        part.push_back({cell, std::uint8_t(e)});
            }
        });
        std::vector<std::uint32_t> counts(kCells, 0);
        for (auto& part : parts)
            for (auto& [cell, e] : part)
                ++counts[std::size_t(cell)];
        for (int i = 0; i < kCells; ++i)
            candidateStart[std::size_t(i) + 1] = candidateStart[std::size_t(i)] + counts[std::size_t(i)];
        candidates.resize(candidateStart[kCells]);
        std::vector<std::uint32_t> fill(candidateStart.begin(), candidateStart.end() - 1);
        for (auto& part : parts)
            for (auto& [cell, e] : part)
                candidates[fill[std::size_t(cell)]++] = e;
    }
    // The candidates' coordinates side by side, so a lookup walks one array.
    std::vector<Ycc> candidateAt(candidates.size());
    for (std::size_t j = 0; j < candidates.size(); ++j)
        candidateAt[j] = pal[candidates[j]];
    // Integer distances, so "nearest" is exact: 256 dy^2 + wq (dcb^2 + dcr^2).
    const std::uint64_t wq = std::uint64_t(std::lround(std::clamp(w, 0.0, 64.0) * 256));

    // 5. Every pixel to its nearest entry, no dithering: flat areas stay flat,
    // which keeps frame differencing and LZW runs intact. Frame 0 in full;
    // then per band, the pixels whose index differs from the frame before (a
    // changed colour can keep its entry), as place in the band << 8 | index.
    std::vector<std::uint8_t> indices0(area);
    struct BandIndices {
        std::vector<std::uint32_t> entries;
        std::vector<std::uint32_t> start;  // frame f's entries: [start[f], start[f + 1])
    };
    std::vector<BandIndices> bandIndices(static_cast<std::size_t>(bands));
    struct Cache {
        std::vector<std::uint32_t> keys = std::vector<std::uint32_t>(1 << 16, 0xFFFFFFFFu);
        std::vector<std::uint8_t> values = std::vector<std::uint8_t>(1 << 16, 0);
    };
    std::vector<Cache> caches(static_cast<std::size_t>(slots));
    pool.run(slots, bands, [&](int band, int slot) {
        Cache& cache = caches[std::size_t(slot)];
        const auto [from, to] = bandSpan(band);
        const std::size_t n = to - from;
        auto nearest = [&](std::uint32_t rgb) {
            const std::uint32_t h = (rgb * 2654435761u) >> 16;
            if (cache.keys[h] == rgb)
                return cache.values[h];
            const Ycc c = toYcc(rgb);
            const int cell = cellOf(c);
            std::uint64_t bestD = std::numeric_limits<std::uint64_t>::max();
            std::uint8_t index = 0;
            const std::uint32_t end = candidateStart[std::size_t(cell) + 1];
            for (std::uint32_t j = candidateStart[std::size_t(cell)]; j < end; ++j) {
                const Ycc& e = candidateAt[j];
                const std::int64_t dy = c.y - e.y, db = c.cb - e.cb, dr = c.cr - e.cr;
                const std::uint64_t dist = 256 * std::uint64_t(dy * dy) + wq * std::uint64_t(db * db + dr * dr);
                if (dist < bestD) {
                    bestD = dist;
                    index = candidates[j];
                }
            }
            cache.keys[h] = rgb;
            cache.values[h] = index;
            return index;
        };
        const std::uint32_t* cur = first.data() + from;
        std::uint8_t* out = indices0.data() + from;
        std::uint32_t lastRgb = 0xFFFFFFFFu;
        std::uint8_t lastIndex = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (cur[i] != lastRgb) {
                lastRgb = cur[i];
                lastIndex = nearest(lastRgb);
            }
            out[i] = lastIndex;
        }
        std::vector<std::uint8_t> now(out, out + n);
        BandIndices& mine = bandIndices[std::size_t(band)];
        mine.start.assign(std::size_t(frames) + 1, 0);
        for (int f = 1; f < frames; ++f) {
            mine.start[std::size_t(f)] = std::uint32_t(mine.entries.size());
            const auto [begin, end] = bandChanges(band, f);
            for (const Change* c = begin; c != end; ++c) {
                const std::size_t i = c->at - from;
                const std::uint8_t index = nearest(c->rgb);
                if (index != now[i]) {
                    now[i] = index;
                    mine.entries.push_back(std::uint32_t(i) << 8 | index);
                }
            }
        }
        mine.start[std::size_t(frames)] = std::uint32_t(mine.entries.size());
    });
    caches.clear();
    first = {};
    changes = {};

    // 6. Frame differencing and compression, a frame per task. The canvas
    // before frame i is exactly frame i - 1, since remapping is lossless from
    // here on: frame i is the box around its changed indices, the rest of the
    // box transparent.
    std::vector<FrameCode> codes(static_cast<std::size_t>(frames));
    std::vector<LzwWriter> writers(static_cast<std::size_t>(slots));
    std::vector<std::vector<std::uint8_t>> boxes(static_cast<std::size_t>(slots));
    constexpr std::uint8_t kKeep = 255;
    pool.run(slots, frames, [&](int f, int slot) {
        FrameCode& fc = codes[std::size_t(f)];
        LzwWriter& lzw = writers[std::size_t(slot)];
        if (f == 0) {
            fc.width = width;
            fc.height = height;
            lzw.encode(indices0.data(), area, fc.lzw);
            return;
        }
        fc.transparent = true;
        // Visits every changed index of the frame with its column and row.
        auto forEachChange = [&](auto&& visit) {
            for (int band = 0; band < bands; ++band) {
                const BandIndices& b = bandIndices[std::size_t(band)];
                int y = band * bandRows;
                std::size_t rowStart = 0;
                for (std::uint32_t e = b.start[std::size_t(f)]; e < b.start[std::size_t(f) + 1]; ++e) {
                    const std::size_t i = b.entries[e] >> 8;
                    while (i >= rowStart + std::size_t(width)) {
                        rowStart += std::size_t(width);
                        ++y;
                    }
                    visit(int(i - rowStart), y, std::uint8_t(b.entries[e]));
                }
            }
        };
        int x0 = width, x1 = -1, y0 = height, y1 = -1;
        forEachChange([&](int x, int y, std::uint8_t) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        });
        if (x1 < 0) {
            // Nothing changed: a one-pixel frame keeps the frame and its time.
            fc.width = fc.height = 1;
            lzw.encode(&kKeep, 1, fc.lzw);
            return;
        }
        fc.x = x0;
        fc.y = y0;
        fc.width = x1 - x0 + 1;
        fc.height = y1 - y0 + 1;
        std::vector<std::uint8_t>& box = boxes[std::size_t(slot)];
        box.assign(std::size_t(fc.width) * std::size_t(fc.height), kKeep);
        forEachChange([&](int x, int y, std::uint8_t index) {
            box[std::size_t(y - y0) * std::size_t(fc.width) + std::size_t(x - x0)] = index;
        });
        lzw.encode(box.data(), box.size(), fc.lzw);
    });

    // 7. The file.
    std::vector<std::uint8_t> out;
    std::size_t total = 800;
    for (const FrameCode& fc : codes)
        total += fc.lzw.size() + fc.lzw.size() / 255 + 32;
    out.reserve(total);
    for (const char c : {'G', 'I', 'F', '8', '9', 'a'})
        out.push_back(std::uint8_t(c));
    put16(out, width);
    put16(out, height);
    out.push_back(0xF7);  // global table of 256 entries, 8 bits per primary
    out.push_back(0);     // background index
    out.push_back(0);     // square pixels
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = i < used ? palette[std::size_t(i)] : (used ? palette[0] : 0);
        out.push_back(std::uint8_t(rgb >> 16));
        out.push_back(std::uint8_t(rgb >> 8));
        out.push_back(std::uint8_t(rgb));
    }
    if (repeat >= 0) {
        const char* app = "NETSCAPE2.0";
        out.push_back(0x21);
        out.push_back(0xFF);
        out.push_back(11);
        for (int i = 0; i < 11; ++i)
            out.push_back(std::uint8_t(app[i]));
        out.push_back(3);
        out.push_back(1);
        put16(out, repeat);
        out.push_back(0);
    }
    for (int f = 0; f < frames; ++f) {
        const FrameCode& fc = codes[std::size_t(f)];
        out.push_back(0x21);
        out.push_back(0xF9);
        out.push_back(4);
        out.push_back(std::uint8_t((1 << 2) | (fc.transparent ? 1 : 0)));  // disposal 1: leave in place
        put16(out, delays[std::size_t(f)]);
        out.push_back(fc.transparent ? kKeep : 0);
        out.push_back(0);
        out.push_back(0x2C);
        put16(out, fc.x);
        put16(out, fc.y);
        put16(out, fc.width);
        put16(out, fc.height);
        out.push_back(0);  // no local table, not interlaced
        out.push_back(8);  // minimum code size
        for (std::size_t at = 0; at < fc.lzw.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, fc.lzw.size() - at);
            out.push_back(std::uint8_t(n));
            out.insert(out.end(), fc.lzw.begin() + std::ptrdiff_t(at), fc.lzw.begin() + std::ptrdiff_t(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace rt
