// The Lab tab's texts in English: its rows, their actions and refusals, and
// the empty table.
export default {
  lab: {
    trade: 'Trade',
    investigate: 'Explore',
    no_link: 'No connection',
    no_timeframe: 'No timeframe',
    save_add: 'Add to Lab',
    save_already: 'Already yours',
    drop: 'Delete',
    drop_ask: 'Delete from the Lab?',
    drop_text:
      '{symbol} · {tf} · {days} d. The configuration will disappear from your account too, and only a new sweep can bring it back.',
    daemon_outdated: '{error}. The server runs an older build than the terminal, update it in “Settings → Server”.',
    reading: 'Reading your account…',
    empty_mine: 'The Lab is empty. Open the sweep results and send a row you like with the “To the Lab” button.',
    empty_public: 'There are no shared configurations yet; the library is built from what people save into their own Labs.',
    running_hint: 'Trading with these settings, see “Active”',
    old_model: 'old model',
    old_model_hint:
      'Computed before 0.28.0 (September 4, 2026): back then the sweep filled the take-profit inside a bar too optimistically, and on a dense grid the result could be overstated many times. Re-run the configuration before relying on it.',
    per_month_line: '{return} · {value} a month',
    entry_cycles: 'in cycles',
    exit_trail: 'trail {act}%',
    exit_trail_split: 'trail {act}/{dist}%',
    exit_from_breakeven: '{exit} from BE',
    exit_stop: 'stop {pct}%',
    kr_first: { flip_only: 'reversal only', any_signal: 'any signal' },
    col: { tf: 'TF', period: 'Period', entry: 'Entry', exit: 'Exit' },
  },
  sides: { both: 'both', long_only: 'long', short_only: 'short' },
};
