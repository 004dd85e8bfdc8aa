import { describe, expect, it } from 'vitest';
import ru from './ru';
import en from './en';

type Tree = { [key: string]: string | Tree };

function entries(tree: Tree, prefix = ''): Map<string, string[]> {
  const out = new Map<string, string[]>();
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === 'string') {
      // Each placeholder once: Russian texts have more plural forms than English ones.
      out.set(path, [...new Set([...value.matchAll(/\{(\w+)\}/g)].map((m) => m[1]!))].sort());
    } else {
      for (const [k, v] of entries(value, path)) out.set(k, v);
    }
  }
  return out;
}

describe('catalogues', () => {
  it('have the same keys and the same placeholders in Russian and English', () => {
    const a = entries(ru);
    const b = entries(en);
    expect([...a.keys()].sort()).toEqual([...b.keys()].sort());
    for (const [key, placeholders] of a) expect(b.get(key), key).toEqual(placeholders);
  });
});
