#!/usr/bin/env python3
"""Degrades a recording the way a player, a cable or a codec would, repeatably.

    bench/degrade.py IN.wav OUT KIND [VALUE [SEED]]

KIND is one of
  noise SNR SEED     Gaussian white noise at SNR dB (signal RMS over noise RMS, the
                     signal's mean removed), drawn from SEED; signal and noise are scaled
                     by 0.4 together, which keeps the ratio and all but never clips
  rate HZ            resampled by sox
  ogg QUALITY        an Ogg Vorbis round trip through ffmpeg, decoded back to WAV
  mp3 KBPS           an MP3 round trip through ffmpeg, decoded back to WAV
  wow PERCENT        the speed swings by PERCENT at 0.5 Hz, as a worn tape transport's
  flutter PERCENT    ... at 10 Hz
  hum DB HZ [PHASE]  a mains hum at HZ (its fundamental and a third of it at the third
                     harmonic), DB over the signal's RMS (negative: under it)
  dropout AT MS      MS milliseconds of the mid level from AT seconds, a lost contact
  slip AT SAMPLES    SAMPLES frames dropped at AT seconds (negative: repeated), a
                     transport that skips or sticks
  mix DB OTHER.wav [AT]  OTHER (a recording of the same rate) mixed in DB under the
                     signal, started AT seconds into it and wrapped around at its end
  drift PERCENT      the speed moves steadily from nominal at the start to PERCENT faster
                     at the end (negative: as much slower, 1 / (1 + |PERCENT| / 100) times)

The output is always 16-bit WAV. bench/robustness and bench/verdictSweep use the same
functions.
"""
import array
import math
import os
import random
import shutil
import subprocess
import sys
import wave


def install_missing():
    packages = [package for tool, package in (("sox", "sox"), ("ffmpeg", "ffmpeg")) if not shutil.which(tool)]
    if packages:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "update"], check=True, env=env)
        subprocess.run(["apt-get", "install", "-y"] + packages + ["libsox-fmt-all"], check=True, env=env)


def read_wav(name):
    """(rate, channels, samples) with the samples interleaved, as floats of full scale 1."""
    with wave.open(name, "rb") as f:
        rate, channels, width, frames = f.getframerate(), f.getnchannels(), f.getsampwidth(), f.getnframes()
        data = f.readframes(frames)
    if width == 1:
        return rate, channels, [(b - 128) / 128.0 for b in data]
    if width != 2:
        raise ValueError("%s: %d-byte samples" % (name, width))
    samples = array.array("h")
    samples.frombytes(data)
    if sys.byteorder == "big":
        samples.byteswap()
    return rate, channels, [s / 32768.0 for s in samples]


def write_wav(name, rate, channels, samples):
    out = array.array("h", (max(-32768, min(32767, int(round(s * 32768)))) for s in samples))
    if sys.byteorder == "big":
        out.byteswap()
    with wave.open(name, "wb") as f:
        f.setnchannels(channels)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(out.tobytes())


def mean_rms(samples):
    mean = sum(samples) / len(samples)
    return mean, math.sqrt(sum((s - mean) ** 2 for s in samples) / len(samples))


def gaussians(seed, count):
    """COUNT draws of unit variance from SEED: scaled by sigma, the very values
    gauss(0, sigma) gives, so that one draw serves every noise level."""
    gauss = random.Random(seed).gauss
    return [gauss(0, 1) for _ in range(count)]


def noisy(samples, snr_db, unit, level=None):
    """The samples with the noise UNIT (gaussians()) at SNR dB; LEVEL is mean_rms()."""
    mean, rms = level or mean_rms(samples)
    scale = 0.4
    sigma = scale * rms * 10 ** (-snr_db / 20)
    return [scale * (s - mean) + sigma * z for s, z in zip(samples, unit)]


def noise(source, out, snr_db, seed):
    rate, channels, samples = read_wav(source)
    write_wav(out, rate, channels, noisy(samples, snr_db, gaussians(seed, len(samples))))


def hummed(rate, channels, samples, level_db, hertz, phase=0.0):
    """A hum whose RMS is LEVEL_DB over the signal's, both scaled so that the sum never clips."""
    mean, rms = mean_rms(samples)
    peak = max(abs(s - mean) for s in samples)
    amplitude = rms * 10 ** (level_db / 20) * math.sqrt(2) / math.sqrt(1 + 1 / 9)
    scale = 0.9 / (peak + amplitude * (1 + 1 / 3))
    step = 2 * math.pi * hertz / rate
    return [scale * (s - mean + amplitude * (math.sin(step * (i // channels) + phase)
                                             + math.sin(3 * (step * (i // channels) + phase)) / 3))
            for i, s in enumerate(samples)]


def hum(source, out, level_db, hertz, phase=0.0):
    rate, channels, samples = read_wav(source)
    write_wav(out, rate, channels, hummed(rate, channels, samples, level_db, hertz, phase))


def dropped_out(rate, channels, samples, at_seconds, milliseconds):
    """The mid level (the mean) for MILLISECONDS from AT_SECONDS."""
    mean = sum(samples) / len(samples)
    first = int(at_seconds * rate) * channels
    last = min(len(samples), first + int(round(milliseconds * rate / 1000)) * channels)
    return samples[:first] + [mean] * (last - first) + samples[last:]


def dropout(source, out, at_seconds, milliseconds):
    rate, channels, samples = read_wav(source)
    write_wav(out, rate, channels, dropped_out(rate, channels, samples, at_seconds, milliseconds))


def slipped(rate, channels, samples, at_seconds, frames):
    """FRAMES frames dropped at AT_SECONDS, or with a negative count repeated there."""
    at = int(at_seconds * rate) * channels
    if frames >= 0:
        return samples[:at] + samples[at + frames * channels:]
    return samples[:at] + samples[at + frames * channels:at] + samples[at + frames * channels:]


def slip(source, out, at_seconds, frames):
    rate, channels, samples = read_wav(source)
    write_wav(out, rate, channels, slipped(rate, channels, samples, at_seconds, frames))


def mixed(samples, other, level_db, at):
    """OTHER, LEVEL_DB under the signal (by RMS), from sample AT of the signal, wrapped."""
    mean, rms = mean_rms(samples)
    other_mean, other_rms = mean_rms(other)
    gain = rms / other_rms * 10 ** (-level_db / 20)
    scale = 0.9 / (max(abs(s - mean) for s in samples) + gain * max(abs(o - other_mean) for o in other))
    count = len(other)
    return [scale * (s - mean + gain * (other[(i - at) % count] - other_mean)) for i, s in enumerate(samples)]


def mix(source, out, level_db, other, at_seconds=0.0):
    rate, channels, samples = read_wav(source)
    other_rate, other_channels, other_samples = read_wav(other)
    if (other_rate, other_channels) != (rate, channels):
        raise ValueError("%s: another rate or channel count than %s" % (other, source))
    write_wav(out, rate, channels, mixed(samples, other_samples, level_db, int(at_seconds * rate) * channels))


def warped(channels, samples, speed):
    """The samples read at SPEED(t, position) frames a frame, by linear interpolation:
    t counts the frames written, position is the place read."""
    frames = len(samples) // channels
    result = []
    position, t = 0.0, 0
    while position < frames - 1:
        whole = int(position)
        part = position - whole
        for c in range(channels):
            a, b = samples[whole * channels + c], samples[(whole + 1) * channels + c]
            result.append(a + (b - a) * part)
        position += speed(t, position)
        t += 1
    return result


def drifted(channels, samples, percent):
    """The speed moves steadily from nominal at the start to 1 + PERCENT / 100 times it at
    the end, or with a negative PERCENT to that much slower (1 / (1 - PERCENT / 100))."""
    end = 1 + percent / 100.0 if percent >= 0 else 1 / (1 - percent / 100.0)
    per_frame = (end - 1) / max(1, len(samples) // channels)
    return warped(channels, samples, lambda t, position: 1 + per_frame * position)


def drift(source, out, percent):
    rate, channels, samples = read_wav(source)
    write_wav(out, rate, channels, drifted(channels, samples, percent))


def sox(*args):
    subprocess.run(["sox", "-V1", "-R"] + [str(a) for a in args], check=True)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y"] + [str(a) for a in args], check=True)


def resample(source, out, hz):
    sox(source, "-b", "16", out, "rate", "-v", hz)


def codec(extension, *options):
    def round_trip(source, out, value):
        coded = out + "." + extension
        ffmpeg("-i", source, *[o.format(value) for o in options], coded)
        ffmpeg("-i", coded, "-c:a", "pcm_s16le", out)
        os.remove(coded)
    return round_trip


ogg = codec("ogg", "-c:a", "libvorbis", "-q:a", "{}")
mp3 = codec("mp3", "-c:a", "libmp3lame", "-b:a", "{}k")


def swing(hertz):
    """The speed swings sinusoidally by a share of PERCENT; linear interpolation between
    samples, after the file has been raised to four times its rate so that it adds little."""
    def degrade(source, out, percent):
        high = out + ".high.wav"
        rate, _, _ = read_wav(source)
        sox(source, "-b", "16", high, "rate", "-v", rate * 4)
        high_rate, channels, samples = read_wav(high)
        os.remove(high)
        depth = percent / 100.0
        step = 2 * math.pi * hertz / high_rate
        result = warped(channels, samples, lambda t, position: 1 + depth * math.sin(step * t))
        swung = out + ".swung.wav"
        write_wav(swung, high_rate, channels, result)
        sox(swung, "-b", "16", out, "rate", "-v", rate)
        os.remove(swung)
    return degrade


kinds = {
    "noise": lambda source, out, value, seed=1: noise(source, out, float(value), int(seed)),
    "rate": lambda source, out, value: resample(source, out, int(value)),
    "ogg": lambda source, out, value: ogg(source, out, value),
    "mp3": lambda source, out, value: mp3(source, out, value),
    "wow": lambda source, out, value: swing(0.5)(source, out, float(value)),
    "flutter": lambda source, out, value: swing(10)(source, out, float(value)),
    "hum": lambda source, out, value, hertz, phase=0: hum(source, out, float(value), float(hertz), float(phase)),
    "dropout": lambda source, out, at, value: dropout(source, out, float(at), float(value)),
    "slip": lambda source, out, at, value: slip(source, out, float(at), int(value)),
    "mix": lambda source, out, value, other, at=0: mix(source, out, float(value), other, float(at)),
    "drift": lambda source, out, value: drift(source, out, float(value)),
}


def degrade(source, out, kind, *values):
    kinds[kind](source, out, *values)


if __name__ == "__main__":
    if len(sys.argv) < 4 or sys.argv[3] not in kinds:
        sys.exit(__doc__)
    install_missing()
    degrade(*sys.argv[1:])
