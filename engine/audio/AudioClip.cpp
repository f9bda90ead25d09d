/*
 * Turns WAV or Ogg Vorbis bytes into interleaved float samples held by an AudioClip. LoadFile
 * reads the bytes, Decode picks a decoder from the leading signature, the decoder fills an
 * AudioSamples, and Create checks the layout and builds the clip. Failures travel back as false or
 * null, with the reason written to the caller's error string.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Engine {
namespace {

// Returns false so that a decoder can report and fail in one statement; a null error pointer just
// drops the message.
bool SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Builds the value byte by byte, so neither the host's byte order nor the pointer's alignment
// matters: 00 00 00 10 (hex) gives 268435456.
uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// SDL's loader allocates what a chunk declares: every chunk must fit in the bytes present, and the
// format and data chunks must both be there, before SDL sees the file.
bool CheckWavChunks(const uint8_t* data, size_t size, std::string* error) {
    // DecodeWav later passes the size to SDL as an int, so a larger value would not survive the
    // cast.
    if (size > static_cast<size_t>(INT32_MAX)) return SetError(error, "WAV file larger than 2 GiB");
    bool format = false, samples = false;
    // Chunks begin after the 12 bytes of "RIFF", file size and "WAVE", which Decode has already
    // found present.
    size_t at = 12;
    // The loop needs a whole 8-byte chunk header, which also keeps the subtraction for present
    // from wrapping below zero. A shorter tail is ignored.
    while (at + 8 <= size) {
        const std::string id(reinterpret_cast<const char*>(data + at), 4);
        // Held in 64 bits so that adding the header and padding to a length near 4 GiB cannot wrap
        // and send the walk backwards.
        const uint64_t length = ReadLE32(data + at + 4);
        const size_t present = size - at - 8;
        if (length > present) {
            return SetError(error, "WAV chunk '" + id + "' declares " + std::to_string(length) +
                                       " bytes but only " + std::to_string(present) + " follow");
        }
        format |= id == "fmt ";
        samples |= id == "data";
        at += 8 + length + (length & 1);  // chunks are padded to an even length
    }
    if (!format) return SetError(error, "WAV file without a format chunk");
    if (!samples) return SetError(error, "WAV file without a data chunk");
    return true;
}

// Checks the chunks, lets SDL parse them, then converts the samples to float at the file's own
// rate and channel count. The output is written only once everything has succeeded.
bool DecodeWav(const uint8_t* data, size_t size, AudioSamples& out, std::string* error) {
    if (!CheckWavChunks(data, size, error)) return false;
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 tells SDL to close rw itself, whether or not the load succeeds.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length))
        return SetError(error, std::string("unreadable WAV: ") + SDL_GetError());
    if (length == 0 || !buffer) {
        SDL_FreeWAV(buffer);
        return SetError(error, "the sound holds no samples");
    }
    if (spec.channels < 1 || spec.channels > 2) {
        SDL_FreeWAV(buffer);
        return SetError(error,
                        "WAV has " + std::to_string(spec.channels) + " channels; only mono and stereo play");
    }
    SDL_AudioCVT cvt;
    // Rate and channel count are the same on both sides, so only the sample format changes;
    // resampling is left to the mixer's step.
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, spec.channels,
                          spec.freq) < 0) {
        SDL_FreeWAV(buffer);
        return SetError(error, std::string("WAV sample format not convertible: ") + SDL_GetError());
    }
    // SDL converts in place, so the buffer needs room for the grown result: 16-bit samples double
    // in size when they become floats.
    std::vector<Uint8> work(static_cast<size_t>(length) * cvt.len_mult);
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0)
        return SetError(error, std::string("WAV conversion failed: ") + SDL_GetError());
    // len_cvt is filled in by the conversion; when none is needed the bytes are already floats and
    // the loaded length holds.
    const int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
    out.channels = spec.channels;
    out.frequency = spec.freq;
    out.data.resize(static_cast<size_t>(bytes) / sizeof(float));
    std::memcpy(out.data.data(), work.data(), out.data.size() * sizeof(float));
    return true;
}

// A view over the caller's bytes, which must outlive the decoder reading them. The position stays
// between 0 and size: reads are cut short at the end and seeks outside the range are refused.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// Follows fread: returns the number of whole items read, and 0 at the end of the data.
size_t ReadMemory(void* dst, size_t size, size_t count, void* source) {
    auto* r = static_cast<MemoryReader*>(source);
    const size_t want = size * count;
    const size_t n = std::min(want, r->size - r->at);
    std::memcpy(dst, r->data + r->at, n);
    r->at += n;
    return size ? n / size : 0;
}

// Returns -1 and leaves the position alone when the target is out of range. With 100 bytes, an
// offset of -10 from the end lands on 90.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->at)
                                            : static_cast<ogg_int64_t>(r->size);
    ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(r->size)) return -1;
    r->at = static_cast<size_t>(to);
    return 0;
}

// vorbisfile seeks to the end and asks for the position to learn the stream's length.
long TellMemory(void* source) {
    return static_cast<long>(static_cast<MemoryReader*>(source)->at);
}

bool DecodeOgg(const uint8_t* data, size_t size, AudioSamples& out, std::string* error) {
    MemoryReader reader{data, size};
    OggVorbis_File file;
    // The close callback is null because the reader lives on the stack and owns nothing.
    ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return SetError(error, "not an Ogg Vorbis stream");
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        const int channels = info ? info->channels : 0;
        ov_clear(&file);
        return SetError(
            error, "Ogg Vorbis has " + std::to_string(channels) + " channels; only mono and stereo play");
    }
    out.channels = info->channels;
    out.frequency = static_cast<int>(info->rate);
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // Yields up to 4096 frames per channel in buffers owned by vorbisfile; 0 means the end and
        // a negative value an error. Each return after a successful open must call ov_clear to
        // free the decoder's state.
        const long frames = ov_read_float(&file, &pcm, 4096, &section);
        if (frames == 0) break;
        if (frames < 0) {
            ov_clear(&file);
            return SetError(error, "corrupt Ogg Vorbis data");
        }
        // A chained stream may change its layout; keep the first section's.
        const vorbis_info* now = ov_info(&file, -1);
        // The copy below indexes pcm by the first section's channel count, so a mono section in a
        // stereo stream would have no second buffer to read.
        if (now && now->channels != out.channels) continue;
        // Each channel arrives in its own buffer; the clip stores left 0, right 0, left 1, right 1
        // and so on.
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < out.channels; ++c) out.data.push_back(pcm[c][i]);
    }
    ov_clear(&file);
    return true;
}

}  // namespace

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency, std::string* error) {
    if (channels < 1 || channels > 2) {
        SetError(error, "a clip has 1 or 2 channels, not " + std::to_string(channels));
        return nullptr;
    }
    if (frequency <= 0) {
        SetError(error, "a clip's rate must be positive");
        return nullptr;
    }
    auto pcm = std::make_shared<AudioSamples>();
    pcm->data = std::move(samples);
    // Drops a trailing partial frame: 3 values in stereo become 2. The channel check above must
    // come first, since a count of 0 would divide by zero here.
    pcm->data.resize(pcm->data.size() - pcm->data.size() % static_cast<size_t>(channels));
    pcm->channels = channels;
    pcm->frequency = frequency;
    auto clip = std::make_unique<AudioClip>();
    clip->setName(std::move(name));
    clip->pcm = std::move(pcm);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::Decode(const std::string& name, const uint8_t* data, size_t size,
                                             std::string* error) {
    AudioSamples pcm;
    bool ok = false;
    // The contents decide the format, not the file name. Each size test comes before its memcmp so
    // that short input is not read past its end.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        ok = DecodeWav(data, size, pcm, error);
    else if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        ok = DecodeOgg(data, size, pcm, error);
    else
        SetError(error, "not a WAV or Ogg Vorbis file");
    if (!ok) return nullptr;
    // An Ogg stream can open and end without yielding a frame, which DecodeOgg reports as success.
    if (pcm.data.empty()) {
        SetError(error, "the sound holds no samples");
        return nullptr;
    }
    return Create(name, std::move(pcm.data), pcm.channels, pcm.frequency, error);
}

std::unique_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetError(error, "cannot open the file");
        return nullptr;
    }
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // yields size 0, which Decode refuses.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(std::filesystem::path(path).stem().string(), bytes.data(), bytes.size(), error);
}

}  // namespace Engine
