// The cells of one drawn row of a results table, written straight into the
// page rather than through the component's render: a fast scroll brings
// other rows into every drawn place each frame, and handing a thousand cell
// texts a frame to the renderer to compare costs more than the frame has.
// Each cell keeps its text node, and only what differs is written; a row can
// be written in part, the rest left for later.

export interface CellLook {
  key: string;
  // The cell's classes for each tone of its figure: none, up and down.
  classes: readonly [string, string, string];
  style: string;
}

export type Tone = 0 | 1 | 2;

export interface CellTexts {
  texts: readonly string[];
  tones: readonly Tone[];
}

export class RowCells {
  private texts: Text[] = [];
  private cells: HTMLElement[] = [];
  private shownTexts: string[] = [];
  private shownTones: Tone[] = [];
  private looks: readonly CellLook[] | null = null;

  constructor(private readonly box: HTMLElement) {}

  // Writes a row's cells, or only those `only` picks, first making them anew
  // when the columns changed; true when anything changed.
  write(looks: readonly CellLook[], row: CellTexts, only?: readonly boolean[]): boolean {
    let changed = looks !== this.looks;
    if (changed) this.build(looks);
    for (let i = 0; i < this.cells.length; i++) {
      if (only && !only[i]) continue;
      const text = row.texts[i] ?? '';
      if (this.shownTexts[i] !== text) {
        this.texts[i]!.data = text;
        this.shownTexts[i] = text;
        changed = true;
      }
      const tone = row.tones[i] ?? 0;
      if (this.shownTones[i] !== tone) {
        this.cells[i]!.className = looks[i]!.classes[tone];
        this.shownTones[i] = tone;
        changed = true;
      }
    }
    return changed;
  }

  private build(looks: readonly CellLook[]): void {
    this.looks = looks;
    this.cells = [];
    this.texts = [];
    this.shownTexts = [];
    this.shownTones = [];
    for (const look of looks) {
      const cell = document.createElement('div');
      cell.setAttribute('role', 'cell');
      cell.dataset.col = look.key;
      cell.className = look.classes[0];
      if (look.style) cell.setAttribute('style', look.style);
      const text = document.createTextNode('');
      cell.append(text);
      this.cells.push(cell);
      this.texts.push(text);
      this.shownTexts.push('');
      this.shownTones.push(0);
    }
    this.box.replaceChildren(...this.cells);
  }
}
