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

The output is always 16-bit WAV. bench/robustness uses the same functions.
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


def noise(source, out, snr_db, seed):
    rate, channels, samples = read_wav(source)
    mean = sum(samples) / len(samples)
    rms = math.sqrt(sum((s - mean) ** 2 for s in samples) / len(samples))
    scale = 0.4
    sigma = scale * rms * 10 ** (-snr_db / 20)
    gauss = random.Random(seed).gauss
    write_wav(out, rate, channels, [scale * (s - mean) + gauss(0, sigma) for s in samples])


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
        frames = len(samples) // channels
        depth = percent / 100.0
        step = 2 * math.pi * hertz / high_rate
        result = []
        position, t = 0.0, 0
        while position < frames - 1:
            whole = int(position)
            part = position - whole
            for c in range(channels):
                a, b = samples[whole * channels + c], samples[(whole + 1) * channels + c]
                result.append(a + (b - a) * part)
            position += 1 + depth * math.sin(step * t)
            t += 1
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
}


def degrade(source, out, kind, *values):
    kinds[kind](source, out, *values)


if __name__ == "__main__":
    if len(sys.argv) < 4 or sys.argv[3] not in kinds:
        sys.exit(__doc__)
    install_missing()
    degrade(*sys.argv[1:])
