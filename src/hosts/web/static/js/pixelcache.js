// Bitmaps kept by key within a budget of pixels and entries: a storm of new sizes (a resize, a
// long match) clears it instead of growing without end.
export class PixelCache {
  constructor(maxPixels, maxEntries) {
    this.maxPixels = maxPixels;
    this.maxEntries = maxEntries;
    this.map = new Map();
    this.pixels = 0;
  }

  get(key) {
    return this.map.get(key);
  }
  has(key) {
    return this.map.has(key);
  }

  // Keeps value, of the given pixel count, under key; returns value.
  set(key, value, pixels) {
    this.pixels += pixels;
    if (this.pixels > this.maxPixels || this.map.size > this.maxEntries) {
      this.map.clear();
      this.pixels = pixels;
    }
    this.map.set(key, value);
    return value;
  }

  clear() {
    this.map.clear();
    this.pixels = 0;
  }
}
