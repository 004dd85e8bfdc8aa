// Which plural form a count takes. Texts separate their forms by " | ".

// Russian: one (1, 21, 101), few (2–4, 22–24) and many; a text with a fourth
// form puts the form for 0 first.
export function russianPlural(count: number, forms: number): number {
  const n = Math.abs(count);
  const m10 = n % 10;
  const m100 = n % 100;
  let index = m10 === 1 && m100 !== 11 ? 0 : m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14) ? 1 : 2;
  if (forms === 4) index = n === 0 ? 0 : index + 1;
  return Math.min(index, forms - 1);
}

// English: one and other; with more forms, zero, one and other.
export function englishPlural(count: number, forms: number): number {
  const n = Math.abs(count);
  if (forms === 2) return n === 1 ? 0 : 1;
  return Math.min(n, 2, forms - 1);
}

export const pluralRules = { ru: russianPlural, en: englishPlural };
