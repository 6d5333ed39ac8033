// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer harness of the ncdu JSON reader (built and run by scripts/fuzz.sh, not by CMake).
//
// Each input is read twice: whole, and in small reads whose size the first byte chooses, so
// that every token also meets the end of a buffer. The sink checks the reader's contract on
// the way: Begin first and once, a folder before any entry, every Folder matched by one
// EndFolder on success, nothing after a failure, names no longer than the limit; and both
// reads must agree. A broken promise traps, which libFuzzer reports as a crash.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "interchange/NcduReader.h"

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

class ContractSink : public NcduSink {
public:
    // Fails the call numbered `failAt` (0: never), as an importer refusing an entry would.
    explicit ContractSink(uint64_t failAt) : m_failAt(failAt) {}

    std::string Begin(const NcduHeader& header) override
    {
        Check(!m_begun && !m_failed);
        Check(header.majorVersion == 1);
        m_begun = true;
        return Next();
    }
    std::string Folder(const NcduInfo& info) override
    {
        Take(info);
        ++m_depth;
        m_sawTop = true;
        return Next();
    }
    std::string Entry(const NcduInfo& info) override
    {
        Check(m_depth > 0);
        Take(info);
        return Next();
    }
    std::string EndFolder() override
    {
        Check(m_begun && !m_failed && m_depth > 0);
        --m_depth;
        m_log += ']';
        return Next();
    }

    void Finished(const NcduReadResult& result) const
    {
        Check(result.ok == result.message.empty());
        if (result.ok) Check(m_begun && m_sawTop && m_depth == 0 && !m_failed);
    }
    const std::string& Log() const { return m_log; }

private:
    void Take(const NcduInfo& info)
    {
        Check(m_begun && !m_failed);
        Check(info.name.size() <= kNcduMaxString);
        Check(info.asize <= static_cast<uint64_t>(INT64_MAX));
        Check(info.dsize <= static_cast<uint64_t>(INT64_MAX));
        Check(info.mtimeNanoseconds < 1000000000u);
        m_log.append(info.name.data(), info.name.size());
        m_log += '|' + std::to_string(info.asize) + '|' + std::to_string(info.dsize) + '|' +
                 std::to_string(info.ino) + '|' + std::to_string(info.mtimeSeconds) + '\n';
    }
    std::string Next()
    {
        if (++m_calls != m_failAt) return {};
        m_failed = true;
        return "refused by the sink";
    }

    uint64_t m_failAt;
    uint64_t m_calls = 0;
    bool m_begun = false;
    bool m_sawTop = false;
    bool m_failed = false;
    uint64_t m_depth = 0;
    std::string m_log;
};

struct Pieces {
    const uint8_t* data;
    size_t size;
    size_t piece;
    size_t at = 0;

    long operator()(char* buffer, size_t capacity)
    {
        const size_t n = std::min({capacity, piece, size - at});
        std::memcpy(buffer, data + at, n);
        at += n;
        return static_cast<long>(n);
    }
};

NcduReadResult Read(const uint8_t* data, size_t size, size_t piece, ContractSink& sink)
{
    Pieces source{data, size, piece};
    NcduReadResult result = ReadNcdu(std::ref(source), nullptr, sink);
    sink.Finished(result);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ContractSink whole(0);
    const NcduReadResult a = Read(data, size, size + 1, whole);
    const size_t piece = size ? data[0] % 17 + 1 : 1;
    ContractSink pieces(0);
    const NcduReadResult b = Read(data, size, piece, pieces);
    Check(a.ok == b.ok && a.offset == b.offset && a.message == b.message);
    Check(whole.Log() == pieces.Log());
    // A sink that refuses some call stops the reader there.
    ContractSink refusing(size % 5 + 1);
    Read(data, size, size + 1, refusing);
    return 0;
}
