// Just enough PNG reading for screenshots: 8-bit RGB or RGBA, not interlaced.
import zlib from 'node:zlib';

export function decodePng(buf) {
  buf = Buffer.from(buf);
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const depth = data[8], color = data[9], interlace = data[12];
      if (depth !== 8 || interlace !== 0 || (color !== 2 && color !== 6)) throw new Error('unsupported PNG');
      channels = color === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const px = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) px[(y * width + x) * 4 + k] = line[x * channels + k];
      px[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return { width, height, px };
}

function clampRect(img, x, y, w, h) {
  const x0 = Math.max(0, Math.floor(x)), y0 = Math.max(0, Math.floor(y));
  const x1 = Math.min(img.width, Math.ceil(x + w)), y1 = Math.min(img.height, Math.ceil(y + h));
  return [x0, y0, x1, y1];
}

// Mean colour and the number of distinct colours in a rectangle.
export function regionStats(img, x, y, w, h) {
  const [x0, y0, x1, y1] = clampRect(img, x, y, w, h);
  const sum = [0, 0, 0];
  const colours = new Set();
  let n = 0;
  for (let j = y0; j < y1; ++j) {
    for (let i = x0; i < x1; ++i) {
      const o = (j * img.width + i) * 4;
      sum[0] += img.px[o];
      sum[1] += img.px[o + 1];
      sum[2] += img.px[o + 2];
      colours.add((img.px[o] << 16) | (img.px[o + 1] << 8) | img.px[o + 2]);
      ++n;
    }
  }
  return { mean: sum.map((v) => v / Math.max(n, 1)), distinctColors: colours.size, pixels: n };
}

// The share of pixels in a rectangle that differ clearly between two images of one size.
export function differingFraction(a, b, x, y, w, h) {
  const [x0, y0, x1, y1] = clampRect(a, x, y, w, h);
  let differ = 0, n = 0;
  for (let j = y0; j < y1; ++j) {
    for (let i = x0; i < x1; ++i) {
      const o = (j * a.width + i) * 4;
      const d = Math.abs(a.px[o] - b.px[o]) + Math.abs(a.px[o + 1] - b.px[o + 1]) + Math.abs(a.px[o + 2] - b.px[o + 2]);
      if (d > 30) ++differ;
      ++n;
    }
  }
  return differ / Math.max(n, 1);
}
