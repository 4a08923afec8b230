// The audio-thread side of the PCM recording: each render quantum's channels,
// mixed down to one, go to the page, which keeps them until the recording stops.
class PcmCapture extends AudioWorkletProcessor {
  process(inputs) {
    const channels = inputs[0];
    if (channels && channels.length > 0 && channels[0].length > 0) {
      const out = new Float32Array(channels[0].length);
      for (const ch of channels) for (let i = 0; i < out.length; i += 1) out[i] += ch[i] / channels.length;
      this.port.postMessage(out, [out.buffer]);
    }
    return true;
  }
}
registerProcessor("tavizo-pcm-capture", PcmCapture);
