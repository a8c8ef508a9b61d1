# A Flask application of the test add-on: a posted form read back.
from flask import Flask, jsonify, request

app = Flask(__name__)


@app.route('/flask/page', methods=['POST'])
def page():
    return jsonify(form=request.form.to_dict(flat=False), args=request.args.to_dict())
