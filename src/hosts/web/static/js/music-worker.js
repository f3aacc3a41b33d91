// Renders music tracks off the main thread (a track takes a few hundred milliseconds).
import { synthTrack } from './synth.js';

self.onmessage = (event) => {
  const { index, rate } = event.data;
  const samples = synthTrack(index, rate);
  self.postMessage({ index, rate, samples }, [samples.buffer]);
};
