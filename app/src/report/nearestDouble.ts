// The double nearest a decimal of 16 to 19 significant digits, without a
// string: (head · 10^tailDigits + tail) / 10^decimals, where head holds the
// first 15 digits, tail the other 1 to 4, and decimals is at most 22. Every
// part is then an exact double, the quotient is worked out to about twice a
// double's precision, and rounded; a quotient too close to halfway between two
// doubles to be sure which is nearer gives NaN, for the caller to convert the
// text the slow way (a few in a thousand of the numbers a writer puts out
// shortest).

// Powers of ten that are doubles exactly (written out: a computed power need
// not be exact).
export const EXACT_POWERS = [1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22];

// Splits a double into two halves of 26 bits whose products are exact.
const SPLITTER = 134_217_729; // 2^27 + 1

// The bits of a double, for its exponent; the words below are read as a
// little-endian machine lays them out.
const bits = new Float64Array(1);
const words = new Uint32Array(bits.buffer);
const LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

// What a · b lost when rounded to `product`: a · b = product + the answer,
// exactly (Dekker's product).
function productError(a: number, b: number, product: number): number {
  let t = SPLITTER * a;
  const aHigh = t - (t - a);
  const aLow = a - aHigh;
  t = SPLITTER * b;
  const bHigh = t - (t - b);
  const bLow = b - bHigh;
  return aHigh * bHigh - product + aHigh * bLow + aLow * bHigh + aLow * bLow;
}

export function nearestDouble(head: number, tail: number, tailDigits: number, decimals: number): number {
  if (!LITTLE_ENDIAN) return NaN;
  // The digits as an integer, exactly: high + low.
  const scaled = head * EXACT_POWERS[tailDigits]!;
  const high = scaled + tail;
  const low = tail - (high - scaled) + productError(head, EXACT_POWERS[tailDigits]!, scaled);
  // Divided by the power of ten: first + second, the remainder of the first
  // quotient worked out exactly but for its last rounding.
  const divisor = EXACT_POWERS[decimals]!;
  const first = high / divisor;
  const back = first * divisor;
  const remainder = high - back - productError(first, divisor, back) + low;
  const second = remainder / divisor;
  const sum = first + second;
  const lost = second - (sum - first);
  // The sum is the nearest double unless what rounding lost comes close to
  // half the gap to the next double (a quarter below a power of two).
  bits[0] = sum;
  const upper = words[1]!;
  const lower = words[0]!;
  const exponent = (upper >>> 20) & 0x7ff;
  if (exponent <= 52) return NaN; // too small for these digits and decimals
  words[1] = (exponent - 52) << 20;
  words[0] = 0;
  const gap = bits[0]!;
  const halfway = (upper & 0xfffff) === 0 && lower === 0 && lost < 0 ? gap / 4 : gap / 2;
  return Math.abs(lost) < halfway - gap * 2 ** -30 ? sum : NaN;
}
